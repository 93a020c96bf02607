/*
 * Tests reconnect_schedule on its own and through the shell. The schedule hears of log-ins, lost
 * connections, the player's own disconnects and successful authentication, and answers whether a
 * reconnect is scheduled, with what delay and attempt number, and whether it is due at a given
 * millisecond time. The shell tests drive a shell_fixture through its router, commands and exit
 * dialogs while a test clock is set and advanced by hand, then check the display log and the fake
 * link's reconnect count. Each test that sets the clock releases it before it ends.
 */
#include "app/reconnect_schedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_ports.h"
#include "foundation/clock.h"

namespace {
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
}  // namespace

TEST(reconnect_schedule, backs_off_from_two_seconds_to_a_minute) {
    reconnect_schedule schedule;
    bool enabled = true;
    // The switch is read through a callback, so the schedule sees the current value of enabled
    // each time it asks.
    schedule.set_enabled([&] { return enabled; });
    // Without logged_in a lost connection schedules nothing, as the "never logged in" case below
    // shows.
    schedule.logged_in();
    uint64_t now = 1000000;
    // The delay doubles from 2 seconds and is held at 60: 32 doubled would be 64, so the sixth and
    // seventh waits are both 60.
    const int expected[] = {2, 4, 8, 16, 32, 60, 60};
    for (int i = 0; i < 7; ++i) {
        // Losing the connection again after an attempt was taken, with no authenticated in
        // between, raises the attempt number and doubles the delay.
        ASSERT_TRUE(schedule.connection_lost(now, false)) << i;
        EXPECT_EQ(schedule.delay_s(), expected[i]);
        EXPECT_EQ(schedule.attempt(), i + 1);
        // One millisecond before the delay ends nothing is due; at exactly the end it is, and a
        // second call at that same time returns false, so each loss yields one attempt.
        EXPECT_FALSE(schedule.take_due_attempt(now + uint64_t(expected[i]) * 1000 - 1));
        now += uint64_t(expected[i]) * 1000;
        ASSERT_TRUE(schedule.take_due_attempt(now));
        EXPECT_FALSE(schedule.take_due_attempt(now));  // once
    }
    // A success starts the back-off again.
    schedule.authenticated();
    ASSERT_TRUE(schedule.connection_lost(now, false));
    EXPECT_EQ(schedule.delay_s(), 2);
    EXPECT_EQ(schedule.attempt(), 1);
}

TEST(reconnect_schedule, the_players_own_close_and_a_switch_that_is_off_start_nothing) {
    struct case_t {
        const char* name;
        bool enabled;
        bool player_disconnect;
        bool logged_off;
        bool scheduled;
        // Defaults to true so that only the "never logged in" case has to spell it out.
        bool was_logged_in = true;
    } cases[] = {
        {"lost", true, false, false, true},
        {"switched off", false, false, false, false},
        {"//disconnect", true, true, false, false},
        {"quit in the game", true, false, true, false},
        {"never logged in", true, false, false, false, false},
    };
    for (const case_t& c : cases) {
        reconnect_schedule schedule;
        schedule.set_enabled([&] { return c.enabled; });
        if (c.was_logged_in)
            schedule.logged_in();
        if (c.player_disconnect)
            schedule.player_disconnect();
        EXPECT_EQ(schedule.connection_lost(5000, c.logged_off), c.scheduled) << c.name;
        // 60000 ms is long past a 2-second wait from 5000 ms, so a scheduled attempt must be due
        // by then and an unscheduled one must never become due.
        EXPECT_EQ(schedule.take_due_attempt(60000), c.scheduled) << c.name;
    }
    // "//disconnect" while waiting ends the waiting; the player's next connect starts afresh, and
    // is brought back only once it has logged in again.
    reconnect_schedule schedule;
    schedule.set_enabled([] { return true; });
    schedule.logged_in();
    ASSERT_TRUE(schedule.connection_lost(0, false));
    // player_disconnect while an attempt is waiting cancels it, and a later loss still schedules
    // nothing.
    schedule.player_disconnect();
    EXPECT_FALSE(schedule.take_due_attempt(100000));
    EXPECT_FALSE(schedule.connection_lost(100000, false));
    schedule.connect_requested();
    // connect_requested alone does not turn reconnecting back on; only a fresh logged_in does.
    EXPECT_FALSE(schedule.connection_lost(100000, false));
    schedule.logged_in();
    EXPECT_TRUE(schedule.connection_lost(100000, false));
}

TEST(reconnect_schedule, the_shell_says_each_attempt_and_connects_when_it_is_due) {
    shell_fixture shell;
    bool enabled = true;
    shell.core.reconnect().set_enabled([&] { return enabled; });
    shell.go_online();
    // The game's login pair is what marks the shell as logged in, so the close below counts as a
    // loss to recover.
    shell.core.router().kv_pair("login", "Vela", 0);
    velk_test_clock_set_ms(50000000);
    // The server goes away.
    shell.link.connected_flag = false;
    shell.link.socket = false;
    shell.core.router().connection_closed("Connection to server closed.\n");
    EXPECT_TRUE(
        contains(shell.display.log,
                 "Reconnecting to 127.0.0.1:4103 in 2 seconds (attempt 1); type //disconnect to stop."))
        << shell.display.log;
    // A tick at the same instant as the loss does nothing; only once 2000 ms have passed does
    // tick_chores ask the link to reconnect.
    shell.core.tick_chores();
    EXPECT_EQ(shell.link.reconnects, 0);
    velk_test_clock_advance_ms(2000);
    shell.core.tick_chores();
    EXPECT_EQ(shell.link.reconnects, 1);
    // That attempt fails too: the next one waits twice as long.
    shell.core.router().connection_start_failed("Unable to look up address for game server.");
    EXPECT_TRUE(contains(shell.display.log, "in 4 seconds (attempt 2)")) << shell.display.log;
    // "//disconnect" stops it.
    shell.core.commands().process_input_line("//disconnect", false);
    // A full minute passes, well beyond the 4-second wait, yet the reconnect count stays at 1.
    velk_test_clock_advance_ms(60000);
    shell.core.tick_chores();
    EXPECT_EQ(shell.link.reconnects, 1);
    velk_test_clock_release();
}

namespace {
// A shell that logged in with reconnecting on, at a fixed clock.
struct logged_in_shell : shell_fixture {
    // Reconnecting is switched on before going online so the login is recorded while it is on; the
    // clock is fixed afterwards so each test starts from a known time.
    logged_in_shell() {
        core.reconnect().set_enabled([] { return true; });
        go_online();
        core.router().kv_pair("login", "Vela", 0);
        velk_test_clock_set_ms(70000000);
    }
    // Hands the clock back so later tests are not left on the fixed time.
    ~logged_in_shell() { velk_test_clock_release(); }
    // The game closes the connection; the report may come twice (the close notification and the
    // socket's own close), as it does from the real socket.
    void server_closes() {
        link.connected_flag = false;
        link.socket = false;
        core.router().connection_closed("Connection to server closed.\n");
        // The duplicate report must leave the outcome the first one set unchanged.
        core.router().connection_closed("Connection to server closed.\n");
    }
    // 70 one-second ticks outlast the longest 60-second delay; either a reconnect call on the link
    // or the announcement in the log counts, so an attempt announced but not yet due still counts
    // as a reconnect.
    bool reconnects_within_a_minute() {
        for (int i = 0; i < 70; ++i) {
            velk_test_clock_advance_ms(1000);
            core.tick_chores();
        }
        return link.reconnects > 0 || contains(display.log, "Reconnecting to");
    }
};
}  // namespace

TEST(reconnect_schedule, a_close_the_player_or_the_game_asked_for_is_not_brought_back) {
    struct case_t {
        const char* name;
        // Each case acts on a fresh logged_in_shell of its own, so one case's state cannot reach
        // another.
        std::function<void(logged_in_shell&)> act;
    } cases[] = {
        {"//disconnect",
         [](logged_in_shell& s) { s.core.commands().process_input_line("//disconnect", false); }},
        {"Save and Quit",
         [](logged_in_shell& s) {
             s.core.exits().dialog_button(exit_dialog_kind::save_quit, DIALOG_BUTTON_OK);
             s.server_closes();
         }},
        {"the close box's Logoff",
         [](logged_in_shell& s) {
             s.core.exits().dialog_button(exit_dialog_kind::pgm_exit, DIALOG_BUTTON_OK);
             s.server_closes();
         }},
        {"the disconnect dialog's Logoff",
         [](logged_in_shell& s) {
             s.core.exits().dialog_button(exit_dialog_kind::disconnect, DIALOG_BUTTON_OK);
             s.server_closes();
         }},
        {"quit typed in the game",
         [](logged_in_shell& s) {
             s.core.commands().process_input_line("quit", true);
             // The typed quit goes to the game, which answers with a logoff event before closing
             // the connection.
             s.core.router().kv_pair("event", "logoff", 0);
             s.server_closes();
         }},
        {"//quit",
         [](logged_in_shell& s) {
             s.core.commands().process_input_line("//quit", true);
             s.server_closes();
         }},
    };
    for (const case_t& c : cases) {
        logged_in_shell shell;
        c.act(shell);
        EXPECT_FALSE(shell.reconnects_within_a_minute()) << c.name << "\n" << shell.display.log;
    }
    // The same shell losing its connection unasked is brought back.
    logged_in_shell lost;
    // The same fixture with no action before the close does reconnect, so the cases above fail to
    // reconnect because of what they did.
    lost.server_closes();
    EXPECT_TRUE(lost.reconnects_within_a_minute()) << lost.display.log;
}

TEST(reconnect_schedule, a_connect_that_never_worked_fails_once_naming_where_it_went) {
    shell_fixture shell;
    shell.core.reconnect().set_enabled([] { return true; });
    velk_test_clock_set_ms(90000000);
    // No login follows this connect, so whatever happens to the connection nothing is brought
    // back.
    shell.core.commands().process_input_line("connect 127.0.0.1 1", true);
    // What the connection reports for a refused connect: the status, then the close.
    shell.core.router().connection_starting();
    shell.core.router().connection_status(CONNECT_STATUS_FAILED);
    shell.core.router().connection_closed("Connection to server closed.\n");
    EXPECT_TRUE(contains(shell.display.log, "Unable to connect to 127.0.0.1 port 4103."))
        << shell.display.log;
    // The close that follows the failed status does not add its own closed message after the
    // connect failure.
    EXPECT_FALSE(contains(shell.display.log, "Connection to server closed.")) << shell.display.log;
    // 130 seconds outlast any back-off delay, so no reconnect and no announcement mean nothing was
    // scheduled.
    for (int i = 0; i < 130; ++i) {
        velk_test_clock_advance_ms(1000);
        shell.core.tick_chores();
    }
    EXPECT_EQ(shell.link.reconnects, 0);
    EXPECT_FALSE(contains(shell.display.log, "Reconnecting")) << shell.display.log;
    velk_test_clock_release();
}
