/*
 * Checks the shutdown_countdown sequence: tick() reports none until request(), then counting
 * steps, then orderly_exit on the nineteenth tick with closing() set, then forced_exit on the
 * twentieth, after which nothing is pending and tick() is back to none.
 */
#include "app/shutdown_countdown.h"

#include <gtest/gtest.h>

TEST(shutdown_countdown, orderly_exit_after_nineteen_ticks_then_forced) {
    shutdown_countdown countdown;
    EXPECT_EQ(countdown.tick(), shutdown_countdown::step::none);
    countdown.request();
    for (int i = 1; i < 19; ++i) {
        EXPECT_EQ(countdown.tick(), shutdown_countdown::step::counting) << i;
        EXPECT_FALSE(countdown.closing());
    }
    EXPECT_EQ(countdown.tick(), shutdown_countdown::step::orderly_exit);
    EXPECT_TRUE(countdown.closing());
    EXPECT_EQ(countdown.tick(), shutdown_countdown::step::forced_exit);
    EXPECT_FALSE(countdown.pending());
    EXPECT_EQ(countdown.tick(), shutdown_countdown::step::none);
}

TEST(shutdown_countdown, second_request_restarts_at_twenty) {
    shutdown_countdown countdown;
    countdown.request();
    for (int i = 0; i < 10; ++i) countdown.tick();
    // A second request sets the count back to 20, after which 18 counting ticks again come before
    // orderly_exit.
    countdown.request();
    EXPECT_EQ(countdown.count(), 20);
    int ticks = 0;
    while (countdown.tick() != shutdown_countdown::step::orderly_exit) ++ticks;
    EXPECT_EQ(ticks, 18);
}
