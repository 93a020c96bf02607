/*
 * Checks how the program leaves: what closing the window, Save and Quit and Disconnect do in each
 * connection and login state, and what each dialog button sends, closes or shuts down. It also
 * checks how the shutdown countdown and the wait for the game's log-off drive the window. Each
 * case builds a fresh shell_fixture, calls exits() directly, and reads back the dialogs raised on
 * the fake window, the lines on the fake link, link closes and whether a shutdown is pending.
 * Tests that wait on the log-off pin the test clock and release it at the end.
 */
#include <gtest/gtest.h>

#include "fake_ports.h"
#include "foundation/clock.h"

using kind = exit_dialog_kind;

// Closing shuts down at once when offline or not in a game. During creation it raises the newbie
// dialog. While playing it raises the exit dialog and sends "quit -check". The offline case sets
// PLAYING without going online, so the connection, not the login state, decides.
TEST(exit_flow, program_exit_by_connection_and_login_state) {
    struct case_t {
        bool online;
        int state;
        std::vector<kind> dialogs;
        std::vector<std::string> sent;
        bool shutdown;
    } cases[] = {
        {false, LOGIN_STATE_PLAYING, {}, {}, true},
        {true, LOGIN_STATE_NONE, {}, {}, true},
        {true, LOGIN_STATE_LOGGED_OFF, {}, {}, true},
        {true, LOGIN_STATE_CREATING, {kind::newbie_quit}, {}, false},
        {true, LOGIN_STATE_PLAYING, {kind::pgm_exit}, {"quit -check"}, false},
    };
    for (const auto& c : cases) {
        shell_fixture shell;
        if (c.online)
            shell.go_online(c.state);
        else
            shell.core.session().set_login_state(c.state);
        shell.core.exits().verify_program_exit();
        EXPECT_EQ(shell.window.dialogs, c.dialogs);
        EXPECT_EQ(shell.link.sent, c.sent);
        EXPECT_EQ(shell.core.exits().shutdown().pending(), c.shutdown);
    }
}

// A second close while the first question is open asks again, sending and raising everything a
// second time.
TEST(exit_flow, closing_twice_while_playing_asks_twice) {
    shell_fixture shell;
    shell.go_online();
    shell.core.exits().verify_program_exit();
    shell.core.exits().verify_program_exit();
    EXPECT_EQ(shell.link.sent, (std::vector<std::string>{"quit -check", "quit -check"}));
    EXPECT_EQ(shell.window.dialogs.size(), 2u);
}

// Online, both menu choices raise a dialog chosen by login state and start no shutdown. Offline,
// Disconnect only prints a notice, while Save and Quit shuts down at once. Online but not logged
// in, Disconnect closes the link directly with no dialog.
TEST(exit_flow, save_and_quit_and_disconnect_choices) {
    struct case_t {
        bool online;
        int state;
        kind save_quit_dialog;
        kind disconnect_dialog;
    } cases[] = {
        {true, LOGIN_STATE_CREATING, kind::newbie_quit, kind::newbie_disconnect},
        {true, LOGIN_STATE_PLAYING, kind::save_quit, kind::disconnect},
    };
    for (const auto& c : cases) {
        shell_fixture shell;
        shell.go_online(c.state);
        shell.core.exits().menu_file_save_and_quit();
        shell.core.exits().verify_disconnect();
        ASSERT_EQ(shell.window.dialogs.size(), 2u);
        EXPECT_EQ(shell.window.dialogs[0], c.save_quit_dialog);
        EXPECT_EQ(shell.window.dialogs[1], c.disconnect_dialog);
        EXPECT_FALSE(shell.core.exits().shutdown().pending());
    }
    shell_fixture offline;
    offline.core.exits().verify_disconnect();
    EXPECT_NE(offline.display.plain().find("\nYou are not connected to the server.\n"), std::string::npos);
    offline.core.exits().menu_file_save_and_quit();
    EXPECT_TRUE(offline.core.exits().shutdown().pending());
    shell_fixture not_logged_in;
    not_logged_in.go_online(LOGIN_STATE_NONE);
    not_logged_in.core.exits().verify_disconnect();
    EXPECT_EQ(not_logged_in.link.closes, 1);
}

TEST(exit_flow, dialog_buttons) {
    // The five lines a log-off button sends, the first one empty. forced differs from plain only
    // in "quit -f" replacing "quit".
    const std::vector<std::string> forced = {"", "recall", "quit -f", "recall", "quit -f"};
    const std::vector<std::string> plain = {"", "recall", "quit", "recall", "quit"};
    struct case_t {
        kind dialog;
        int button;
        std::vector<std::string> sent;
        bool shutdown;
        bool closed;
    } cases[] = {
        {kind::newbie_quit, DIALOG_BUTTON_OK, {}, true, false},
        {kind::save_quit, DIALOG_BUTTON_OK, forced, false, false},
        {kind::pgm_exit, DIALOG_BUTTON_OK, forced, false, false},
        {kind::pgm_exit, DIALOG_BUTTON_NO, {}, true, false},
        {kind::newbie_disconnect, DIALOG_BUTTON_OK, {}, false, true},
        {kind::disconnect, DIALOG_BUTTON_OK, plain, false, false},
        {kind::disconnect, DIALOG_BUTTON_NO, {}, false, true},
        {kind::disconnect, DIALOG_BUTTON_CANCEL, {}, false, false},
    };
    for (const auto& c : cases) {
        shell_fixture shell;
        shell.go_online();
        shell.core.exits().dialog_button(c.dialog, c.button);
        EXPECT_EQ(shell.link.sent, c.sent);
        // No OK that logs off sets a shutdown here. Only newbie_quit's OK and pgm_exit's No leave
        // at once. Disconnect's No and newbie_disconnect's OK close the link, and Cancel does
        // nothing.
        EXPECT_EQ(shell.core.exits().shutdown().pending(), c.shutdown);
        EXPECT_EQ(shell.link.closes, c.closed ? 1 : 0);
    }
}

// Of the log-off lines, only the final quit is echoed, and "recall" never appears in the display.
TEST(exit_flow, disconnect_logoff_echoes_only_the_last_quit) {
    shell_fixture shell;
    shell.go_online();
    shell.core.exits().dialog_button(kind::disconnect, DIALOG_BUTTON_OK);
    EXPECT_EQ(shell.display.plain().find("recall"), std::string::npos);
    EXPECT_NE(shell.display.plain().find(">quit<"), std::string::npos);
}

// The countdown asks the window for an orderly close after 19 ticks, and forces the close on the
// 20th.
TEST(exit_flow, countdown_drives_the_window) {
    shell_fixture shell;
    shell.core.exits().system_shutdown_handler();
    for (int i = 0; i < 19; ++i) shell.core.exits().shutdown_tick();
    EXPECT_EQ(shell.window.orderly, 1);
    EXPECT_EQ(shell.window.forced, 0);
    shell.core.exits().shutdown_tick();
    EXPECT_EQ(shell.window.forced, 1);
}

// After a log-off OK, the next tick does not shut down, because the program waits for the game to
// close the connection. Once it closes, ticks lead to one orderly close within 40 ticks.
// Disconnect's OK logs off but leaves the program running even after 40 ticks.
TEST(exit_flow, logging_off_to_leave_ends_the_program_when_the_game_closes) {
    for (kind dialog : {kind::save_quit, kind::pgm_exit}) {
        shell_fixture shell;
        shell.go_online();
        velk_test_clock_set_ms(1000000);
        shell.core.exits().dialog_button(dialog, DIALOG_BUTTON_OK);
        shell.core.exits().shutdown_tick();
        EXPECT_FALSE(shell.core.exits().shutdown().pending());  // the game logs the character off first
        shell.link.connected_flag = false;
        shell.link.socket = false;
        shell.core.router().connection_closed("Connection to server closed.\n");
        for (int i = 0; i < 40 && shell.window.orderly == 0; ++i) shell.core.exits().shutdown_tick();
        EXPECT_EQ(shell.window.orderly, 1);
        velk_test_clock_release();
    }
    // The disconnect dialog's Logoff only logs off.
    shell_fixture stays;
    stays.go_online();
    stays.core.exits().dialog_button(kind::disconnect, DIALOG_BUTTON_OK);
    stays.link.connected_flag = false;
    stays.link.socket = false;
    for (int i = 0; i < 40; ++i) stays.core.exits().shutdown_tick();
    EXPECT_EQ(stays.window.orderly, 0);
}

// The program waits at most LOGOFF_WAIT_MS for the game to close. One millisecond short of it
// nothing is pending. At the limit, ticks bring the orderly close.
TEST(exit_flow, a_game_that_never_closes_does_not_keep_the_program) {
    shell_fixture shell;
    shell.go_online();
    velk_test_clock_set_ms(2000000);
    shell.core.exits().dialog_button(kind::save_quit, DIALOG_BUTTON_OK);
    shell.core.exits().shutdown_tick();
    velk_test_clock_advance_ms(exit_flow::LOGOFF_WAIT_MS - 1);
    shell.core.exits().shutdown_tick();
    EXPECT_FALSE(shell.core.exits().shutdown().pending());
    velk_test_clock_advance_ms(1);
    for (int i = 0; i < 40 && shell.window.orderly == 0; ++i) shell.core.exits().shutdown_tick();
    EXPECT_EQ(shell.window.orderly, 1);
    velk_test_clock_release();
}
