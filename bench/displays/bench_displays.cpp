// The game half's per-update work: the tab's layout and buttons after a ship moved, the mining views
// painted with every block held, and the control-change column of a large company.

#include <benchmark/benchmark.h>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/control_change_list.h"
#include "displays/mining_views.h"
#include "displays/scanner_tab_state.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"
#include "widgets/core/velk_bitmap.h"

namespace {

struct null_port : game_server_port {
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite&) override { return true; }
};

void control(game_model& model, int ship, int crew) {
    qvclient_rpc::control_context_data message;
    message.set_ship_index(ship);
    message.set_crew_index(crew);
    model.crew.apply_control_change(message, model.ships);
}

// A ship in system travel around a centre with ten orbits; each pass moves it into the next system,
// so the buttons are stale every time.
void BM_tab_layout_after_ship_pos(benchmark::State& state) {
    log_level = 0;
    null_port port;
    game_model model(&port);
    qvclient_rpc::system_scanner_body_data bodies;
    for (int system = 0; system < 2; system++) {
        const std::string centre = "u1 3 " + std::to_string(system);
        bodies.add_bodies()->set_body_locator_string(centre);
        for (int i = 1; i <= 10; i++) bodies.add_bodies()->set_body_locator_string(centre + " " + std::to_string(i));
    }
    model.bodies.apply_star_system_data(bodies);
    qvclient_rpc::ship_data_list ships;
    auto* ship = ships.add_ships();
    ship->set_ship_id(7);
    ship->set_location_type(2);
    model.ships.apply_ship_list(ships);
    control(model, 7, 0);
    scanner_tab_state tab(model, &port);
    tab.set_rectangle({120, 20, 1000, 460});
    int system = 0;
    for (auto _ : state) {
        system ^= 1;
        ship->set_system_center_locator("u1 3 " + std::to_string(system));
        model.ships.apply_ship_pos(*ship);
        benchmark::DoNotOptimize(tab.lay_out_if_buttons_stale());
    }
}
BENCHMARK(BM_tab_layout_after_ship_pos)->Unit(benchmark::kMicrosecond);

// Every block of the 600 x 600 view held (the view spans 23 x 23 cells, depth 0..7).
void fill_claim(game_model& model) {
    qvclient_rpc::mining_surface_data message;
    for (int x = -16; x < 16; x += 4)
        for (int y = -16; y < 16; y += 4)
            for (int z = 0; z < 8; z += 4) {
                auto* block = message.add_blocks();
                block->set_x(x);
                block->set_y(y);
                block->set_z(z);
                block->set_claim_vnum(42);
                for (int k = 0; k < 64; k++) block->add_cubes((x + y + k) % 5 == 0 ? 0 : uint32_t(16 + k % 20));
            }
    model.mining.apply_mblock_data(message);
}

void mining_model(game_model& model, int location_type) {
    qvclient_rpc::ship_data_list ships;
    auto* ship = ships.add_ships();
    ship->set_ship_id(7);
    ship->set_location_type(location_type);
    ship->set_claim_vnum(42);
    ship->set_spider_depth(2);
    model.ships.apply_ship_list(ships);
    control(model, 7, 0);
    fill_claim(model);
}

void BM_paint_mining_spider_600(benchmark::State& state) {
    log_level = 0;
    null_port port;
    game_model model(&port);
    mining_model(model, 6);
    velk_bitmap bitmap(600, 600);
    for (auto _ : state) benchmark::DoNotOptimize(paint_mining_spider_view(bitmap, model));
}
BENCHMARK(BM_paint_mining_spider_600)->Unit(benchmark::kMicrosecond);

void BM_paint_landed_surface_600(benchmark::State& state) {
    log_level = 0;
    null_port port;
    game_model model(&port);
    mining_model(model, 5);
    velk_bitmap bitmap(600, 600);
    for (auto _ : state) benchmark::DoNotOptimize(paint_landed_surface_view(bitmap, model));
}
BENCHMARK(BM_paint_landed_surface_600)->Unit(benchmark::kMicrosecond);

void BM_control_change_rebuild_1000_ships(benchmark::State& state) {
    log_level = 0;
    null_port port;
    game_model model(&port);
    qvclient_rpc::ship_data_list ships;
    qvclient_rpc::crewmember_data_list crew;
    for (int id = 1; id <= 1000; id++) {
        ships.add_ships()->set_ship_id(id);
        auto* member = crew.add_crewmembers();
        member->set_crewmember_id(id);
        member->set_home_ship_id(id);
        member->set_aboard_ship_id(id);
    }
    model.ships.apply_ship_list(ships);
    model.crew.apply_crew_list(crew);
    control(model, 500, 0);
    control_change_list list;
    for (auto _ : state) {
        list.rebuild(model);
        benchmark::DoNotOptimize(list.buttons().data());
    }
}
BENCHMARK(BM_control_change_rebuild_1000_ships)->Unit(benchmark::kMicrosecond);

}  // namespace
