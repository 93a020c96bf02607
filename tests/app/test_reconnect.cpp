#include "app/reconnect_schedule.h"

#include <gtest/gtest.h>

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
    schedule.set_enabled([&] { return enabled; });
    uint64_t now = 1000000;
    const int expected[] = {2, 4, 8, 16, 32, 60, 60};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(schedule.connection_lost(now, false)) << i;
        EXPECT_EQ(schedule.delay_s(), expected[i]);
        EXPECT_EQ(schedule.attempt(), i + 1);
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
    } cases[] = {
        {"lost", true, false, false, true},
        {"switched off", false, false, false, false},
        {"//disconnect", true, true, false, false},
        {"quit in the game", true, false, true, false},
    };
    for (const case_t& c : cases) {
        reconnect_schedule schedule;
        schedule.set_enabled([&] { return c.enabled; });
        if (c.player_disconnect)
            schedule.player_disconnect();
        EXPECT_EQ(schedule.connection_lost(5000, c.logged_off), c.scheduled) << c.name;
        EXPECT_EQ(schedule.take_due_attempt(60000), c.scheduled) << c.name;
    }
    // "//disconnect" while waiting ends the waiting; the player's next connect starts afresh.
    reconnect_schedule schedule;
    schedule.set_enabled([] { return true; });
    ASSERT_TRUE(schedule.connection_lost(0, false));
    schedule.player_disconnect();
    EXPECT_FALSE(schedule.take_due_attempt(100000));
    EXPECT_FALSE(schedule.connection_lost(100000, false));
    schedule.connect_requested();
    EXPECT_TRUE(schedule.connection_lost(100000, false));
}

TEST(reconnect_schedule, the_shell_says_each_attempt_and_connects_when_it_is_due) {
    shell_fixture shell;
    bool enabled = true;
    shell.core.reconnect().set_enabled([&] { return enabled; });
    shell.go_online();
    velk_test_clock_set_ms(50000000);
    // The server goes away.
    shell.link.connected_flag = false;
    shell.link.socket = false;
    shell.core.router().connection_closed("Connection to server closed.\n");
    EXPECT_TRUE(
        contains(shell.display.log,
                 "Reconnecting to 127.0.0.1:4103 in 2 seconds (attempt 1); type //disconnect to stop."))
        << shell.display.log;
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
    velk_test_clock_advance_ms(60000);
    shell.core.tick_chores();
    EXPECT_EQ(shell.link.reconnects, 1);
    velk_test_clock_release();
}
