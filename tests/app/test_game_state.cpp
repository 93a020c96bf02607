/*
 * Checks that packets fed to game_state's sink fill its model and mark it as playing, and that a
 * display listener attached later is told of model changes. It also checks that a closed
 * connection reported through the core's router clears ships and control but keeps the bodies'
 * globe template. The shell fixture goes online first, yet its link is not open, so the game's own
 * outgoing packets are refused.
 */
#include <gtest/gtest.h>

#include "app/game_state.h"
#include "client_rpc/packet_sink.h"
#include "fake_ports.h"

namespace {

TEST(game_state, game_packets_fill_the_model_until_the_disconnected_report_clears_it) {
    shell_fixture shell;
    shell.go_online();
    game_state& game = shell.core.game();
    qvclient_rpc::ship_data_list ships;
    ships.add_ships()->set_ship_id(1);
    ships.mutable_ships(0)->set_is_controlled(1);
    game.sink().ship_list(ships);
    game.sink().planet_mesh(qvclient_rpc::gl_mesh());
    qvclient_rpc::control_context_data control;
    control.set_crew_index(3);
    game.sink().control_change(control);
    EXPECT_EQ(game.model().ships.count(), 1);
    EXPECT_EQ(game.model().crew.controlled_crew_id(), 3);
    EXPECT_TRUE(game.is_playing());
    // The core's own connection is not open: the model's requests are not sent.
    EXPECT_FALSE(game.send_game_packet("surface_req", qvclient_rpc::body_data_request()));

    // Counts only ship-list changes and clears; the other notifications do nothing.
    struct counting_listener : game_model_listener {
        int cleared = 0, ships = 0;
        void ships_changed() override { ships++; }
        void ship_moved() override {}
        void crew_changed() override {}
        void control_changed(bool, bool) override {}
        void star_map_changed() override {}
        void mining_or_starports_changed() override {}
        void model_cleared() override { cleared++; }
    } displays;
    // Attached after the first ship list, so its count starts from the second one.
    game.set_display_listener(&displays);
    game.sink().ship_list(ships);
    EXPECT_EQ(displays.ships, 1);

    shell.link.connected_flag = false;
    shell.core.router().connection_closed("Connection lost.\n");
    EXPECT_FALSE(game.is_playing());
    EXPECT_EQ(game.model().ships.count(), 0);
    EXPECT_EQ(game.model().ships.controlled_ship_id(), 0);
    EXPECT_EQ(game.model().crew.controlled_crew_id(), 0);
    EXPECT_NE(game.model().bodies.globe_template(), nullptr);  // the template survives
    EXPECT_EQ(displays.cleared, 1);
    // Detached before the local listener is destroyed, since the shell, declared earlier, outlives
    // it.
    game.set_display_listener(nullptr);
}

}  // namespace
