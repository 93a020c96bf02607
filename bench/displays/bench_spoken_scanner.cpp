// The spoken scanner's list made again on every "ship_pos", as the client does while a ship travels
// (the server reports positions up to 20 times a second): a system of 500 bodies (a star, 100
// planets, 4 moons each) with a starport and 20 other ships, the packet applied and the list sorted
// anew each time. The goal is under 0.1 ms a refresh. Beside it, the same between the stars, with
// the 21 x 21 cells around the ship read from a map where every cell is scanned.

#include <benchmark/benchmark.h>

#include <cmath>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/spoken_scanner.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"

namespace {

constexpr int planets = 100, moons_per_planet = 4;

void add_body(qvclient_rpc::system_scanner_body_data& message, const std::string& locator, int kind, double x,
              double y) {
    auto* body = message.add_bodies();
    body->set_body_locator_string(locator);
    body->set_body_kind(kind);
    body->set_star_type(5);
    body->set_pos_x(x);
    body->set_pos_y(y);
    body->set_temperature(kind == 1 ? 5800 : 250);
}

struct scanner_world {
    game_model model{nullptr};
    game_model_updates updates{model, nullptr};
    spoken_scanner scanner{model, nullptr};
    qvclient_rpc::ship_data position;

    explicit scanner_world(bool between_stars) {
        updates.add_listener(&scanner);
        qvclient_rpc::system_scanner_body_data system;
        add_body(system, "u1 3 4", 1, 0, 0);
        for (int p = 1; p <= planets; ++p) {
            const double orbit = 4e10 * p, angle = p * 2.4;
            const double x = orbit * std::cos(angle), y = orbit * std::sin(angle);
            const std::string planet = "u1 3 4 " + std::to_string(p);
            add_body(system, planet, 2, x, y);
            for (int m = 1; m <= moons_per_planet; ++m)
                add_body(system, planet + " " + std::to_string(m), 2, x + 4e7 * m, y - 3e7 * m);
        }
        updates.star_system(system);
        qvclient_rpc::starport_data starport;
        starport.set_starport_location("u1 3 4 3");
        starport.set_printable_name("Vela Station");
        updates.starport(starport);
        qvclient_rpc::ship_data_list ships;
        for (int i = 1; i <= 21; ++i) {
            auto* ship = ships.add_ships();
            ship->set_ship_id(i);
            ship->set_ship_insult("Ship " + std::to_string(i));
            ship->set_location_type(between_stars ? 1 : 2);
            ship->set_universe(1);
            ship->set_system_center_locator("u1 3 4");
            ship->set_insystem_x(1e10 * i);
            ship->set_interstellar_x(0.3 * i);
            ship->set_interstellar_y(0.2 * i);
        }
        updates.ship_list(ships);
        if (between_stars) {
            qvclient_rpc::interstellar_scanner_data map;
            for (int sx = -32; sx < 32; sx += 16)
                for (int sy = -32; sy < 32; sy += 16) {
                    auto* sector = map.add_sectors();
                    sector->set_x(sx);
                    sector->set_y(sy);
                    sector->set_z(1);
                    // Every cell scanned, a star in one of five, a flux end in one of 50.
                    for (int k = 0; k < 256; ++k)
                        sector->add_cells((2u << 24) | (k % 5 == 0 ? 5u : k % 50 == 1 ? 15u : 0u));
                }
            updates.interstellar_scan(map);
        }
        qvclient_rpc::control_context_data control;
        control.set_ship_index(1);
        updates.control_change(control);
        position.set_ship_id(1);
        position.set_ship_insult("Ship 1");
        position.set_location_type(between_stars ? 1 : 2);
        position.set_universe(1);
        position.set_system_center_locator("u1 3 4");
    }
};

void BM_spoken_scanner_refresh_on_ship_pos(benchmark::State& state) {
    log_level = 0;
    const bool between_stars = state.range(0) != 0;
    scanner_world world(between_stars);
    // The player's place on something in the middle of the list, which the refresh looks for.
    world.scanner.to_last();
    for (int i = 0; i < int(world.scanner.entries().size() / 2); ++i) world.scanner.move(-1);
    double step = 0;
    for (auto _ : state) {
        step += 1;
        world.position.set_insystem_x(1e9 * step);
        world.position.set_insystem_y(-5e8 * step);
        world.position.set_interstellar_x(std::fmod(0.01 * step, 10.0));
        world.position.set_interstellar_y(std::fmod(0.02 * step, 10.0));
        world.position.set_heading(int(step) % 360);
        world.updates.ship_position(world.position);
        benchmark::DoNotOptimize(world.scanner.place());
    }
    state.counters["entries"] = double(world.scanner.entries().size());
}
BENCHMARK(BM_spoken_scanner_refresh_on_ship_pos)
    ->ArgName("between_stars")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Saying the entry at the place (done once a key press, not on every refresh), for scale.
void BM_spoken_scanner_entry_words(benchmark::State& state) {
    log_level = 0;
    scanner_world world(false);
    for (auto _ : state) benchmark::DoNotOptimize(world.scanner.current());
}
BENCHMARK(BM_spoken_scanner_entry_words)->Unit(benchmark::kMicrosecond);

}  // namespace
