// The main window's core owns the game connection and hands it to the session as its link; the
// parts share that one session.
#include <gtest/gtest.h>

#include "client_rpc/game_connection.h"
#include "fake_ports.h"

TEST(velk_mw_core, owns_the_game_connection_as_the_sessions_link) {
    shell_fixture shell;
    shell.core.session().set_link(nullptr);
    shell.core.open_game_connection("127.0.0.1", 0);
    ASSERT_NE(shell.core.connection(), nullptr);
    EXPECT_EQ(shell.core.session().link(), shell.core.connection());
    EXPECT_EQ(shell.core.connection()->default_port(), DEFAULT_GAME_PORT);
    EXPECT_FALSE(shell.core.session().connected());
    shell.core.drop_game_connection();
    EXPECT_EQ(shell.core.connection(), nullptr);
    EXPECT_EQ(shell.core.session().link(), nullptr);
}

TEST(velk_mw_core, the_parts_share_one_session) {
    shell_fixture shell;
    shell.core.router().process_rx_kv_pair("login", "Vela");
    EXPECT_TRUE(shell.core.session().playing());
    shell.core.commands().process_input_line("//help", false);
    EXPECT_NE(shell.display.plain().find("F1-F12"), std::string::npos) << "the screens see the login";
    shell.core.router().connection_closed("gone");
    EXPECT_EQ(shell.core.session().login_state(), LOGIN_STATE_NONE);
}
