// The game half's per-update work: the tab's layout and buttons after a ship moved, the mining views
// painted with every block held, and the control-change column of a large company.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/close_orbit_scene.h"
#include "displays/control_change_list.h"
#include "displays/mining_views.h"
#include "displays/scanner_tab_state.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"
#include "widgets/core/velk_bitmap.h"

namespace {

// Stands in for the server connection: it reports the game as playing and accepts every packet
// without sending it anywhere, so the model and the displays can run with no server.
struct null_port : game_server_port {
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite&) override { return true; }
};

// Applies a control change naming the given ship and crew indexes; model.crew resolves it against
// model.ships, so callers apply their ship list before calling this.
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
    // Two systems, "u1 3 0" and "u1 3 1", each a centre with ten children such as "u1 3 0 1" to
    // "u1 3 0 10", for 22 bodies in all.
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
    // The ship list goes in before control() so the control change can find ship 7.
    model.ships.apply_ship_list(ships);
    control(model, 7, 0);
    scanner_tab_state tab(model, &port);
    // The tab needs a rectangle before it can lay out buttons.
    tab.set_rectangle({120, 20, 1000, 460});
    int system = 0;
    for (auto _ : state) {
        // Alternates 0, 1, 0, ... so each iteration centres the ship on the other system than the
        // last one.
        system ^= 1;
        ship->set_system_center_locator("u1 3 " + std::to_string(system));
        // ship still points into the ships message, so the edited message is reapplied whole as a
        // position update.
        model.ships.apply_ship_pos(*ship);
        benchmark::DoNotOptimize(tab.lay_out_if_buttons_stale());
    }
}
BENCHMARK(BM_tab_layout_after_ship_pos)->Unit(benchmark::kMicrosecond);

// Every block of the 600 x 600 view held (the view spans 23 x 23 cells, depth 0..7).
void fill_claim(game_model& model) {
    // x and y each take 8 values (-16 to 12 in steps of 4) and z takes 2 (0 and 4), so 128 blocks
    // of 64 cubes each.
    qvclient_rpc::mining_surface_data message;
    for (int x = -16; x < 16; x += 4)
        for (int y = -16; y < 16; y += 4)
            for (int z = 0; z < 8; z += 4) {
                auto* block = message.add_blocks();
                block->set_x(x);
                block->set_y(y);
                block->set_z(z);
                // The same claim number that mining_model gives the ship, which ties every block
                // to the ship's claim.
                block->set_claim_vnum(42);
                // A cube is empty where (x + y + k) % 5 is 0, otherwise 16 + k % 20, giving 16 to
                // 35; with negative operands, e.g. x = y = -16, k = 2 gives -30 % 5 = 0 and so
                // empty, while k = 0 gives -32 % 5 = -2 and so 16.
                for (int k = 0; k < 64; k++) block->add_cubes((x + y + k) % 5 == 0 ? 0 : uint32_t(16 + k % 20));
            }
    model.mining.apply_mblock_data(message);
}

// One controlled ship 7 with the given location type, claim 42 and spider depth 2, then every
// block of the claim; the ship list must come before control(), and the claim is filled last.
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
    // One bitmap is painted over on every iteration, so allocation stays outside the timed loop.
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
    // Ship IDs 1 to 1000, each with one crew member whose home and aboard ship are that same ship.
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
    // Built once and rebuilt on every iteration, so the timing covers rebuild() alone.
    control_change_list list;
    for (auto _ : state) {
        list.rebuild(model);
        benchmark::DoNotOptimize(list.buttons().data());
    }
}
BENCHMARK(BM_control_change_rebuild_1000_ships)->Unit(benchmark::kMicrosecond);

// A hostile star system: a star with 4999 children at the same orbit (texts that differ only in
// leading zeros name the same place), every one a star and so a light source, every one with a
// globe. Planning a close-orbit frame ranks the light sources for each body it draws.
void five_thousand_body_system(game_model& model) {
    qvclient_rpc::gl_mesh mesh;
    mesh.set_point_count(6);
    // Six unit points on the axes; each point's normal equals its position.
    const float p[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& v : p) {
        mesh.add_x(v[0]), mesh.add_y(v[1]), mesh.add_z(v[2]);
        mesh.add_nx(v[0]), mesh.add_ny(v[1]), mesh.add_nz(v[2]);
    }
    auto* layer = mesh.add_layers();
    layer->set_triangle_count(1);
    // A single triangle through points 0, 2 and 4, that is +x, +y and +z.
    layer->add_a(0), layer->add_b(2), layer->add_c(4);
    model.bodies.apply_planet_gl_mesh(mesh);
    for (int i = 0; i < 5000; i++) {
        const std::string key =
            i == 0 ? "u0 5 5" : "u0 5 5 " + std::string(size_t(i / 100), '0') + std::to_string(i % 100 + 1);
        qvclient_rpc::system_scanner_body_data message;
        auto* b = message.add_bodies();
        b->set_body_locator_string(key);
        b->set_body_kind(1);
        b->set_star_type(5);
        // Each child sits at angle i radians on a circle whose radius matches its orbit radius,
        // 1e9 * (1 + i % 50); e.g. i = 1 gives 2e9 and i = 50 gives 1e9.
        b->set_pos_x(i == 0 ? 0.0 : 1e9 * std::cos(i) * (1 + i % 50));
        b->set_pos_y(i == 0 ? 0.0 : 1e9 * std::sin(i) * (1 + i % 50));
        b->set_orbit_radius(i == 0 ? 0.0 : 1e9 * (1 + i % 50));
        b->set_radius(7e8);
        b->set_temperature(5800);
        b->set_luminosity(1e26 * (1 + i % 7));
        b->set_rotation_period(86400);
        b->set_influence_radius(1e12);
        // Each body arrives in a message of its own, so the model takes 5000 separate updates.
        model.bodies.apply_star_system_data(message);
        qvclient_rpc::planet_surface_data surface;
        surface.set_body_location_string(key);
        surface.set_point_count(6);
        // Six heights and colours, matching the six points of the globe mesh applied above.
        for (int k = 0; k < 6; k++) surface.add_heights(0), surface.add_colors(0xffcc00);
        model.bodies.apply_planet_surface_data(surface);
    }
    qvclient_rpc::ship_data_list ships;
    auto* ship = ships.add_ships();
    ship->set_ship_id(7);
    ship->set_location_type(3);  // close orbit of the star: its level and all its children
    ship->set_system_center_locator("u0 5 5");
    model.ships.apply_ship_list(ships);
    control(model, 7, 0);
}

void BM_plan_close_orbit_5000_bodies(benchmark::State& state) {
    log_level = 0;
    null_port port;
    game_model model(&port);
    five_thousand_body_system(model);
    close_orbit_view view;
    view.width = 630;
    view.height = 500;
    for (auto _ : state) {
        // Moving the clock on by 50 ms means each frame is planned for a later time than the last.
        view.clock_ms += 50;
        close_orbit_frame frame = plan_close_orbit_frame(model, view);
        benchmark::DoNotOptimize(frame.levels.data());
    }
    // One more plan after the timed loop, whose last level's planet count is reported beside the
    // timing.
    state.counters["planets"] = double(plan_close_orbit_frame(model, view).levels.back().planets.size());
}
BENCHMARK(BM_plan_close_orbit_5000_bodies)->Unit(benchmark::kMillisecond);

}  // namespace
