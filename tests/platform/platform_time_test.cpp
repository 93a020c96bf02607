/*
 * Checks the clock, sleep and local-time wrappers, including that sleeping zero or a negative
 * amount returns and that a too-small text buffer is refused.
 */
#include "platform/time.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(platform_time, tick_and_wall_clock_advance_together) {
    uint32_t tick = platform_tick_ms();
    int64_t wall = platform_wall_seconds();
    EXPECT_GT(wall, 1600000000);
    platform_sleep_ms(2);
    // Unsigned subtraction keeps the difference right even if the millisecond tick wraps between
    // the two reads.
    EXPECT_GE(static_cast<uint32_t>(platform_tick_ms() - tick), 2u);
    platform_sleep_ms(0);
    platform_sleep_ms(-5);
}

TEST(platform_time, local_time_and_ctime_text) {
    struct tm broken;
    // One year of seconds lands on the new year of 1971 in UTC, so a zone behind UTC gives 1970.
    ASSERT_TRUE(platform_local_time(86400 * 365, &broken));
    EXPECT_TRUE(broken.tm_year == 70 || broken.tm_year == 71);
    char text[64];
    ASSERT_TRUE(platform_ctime_text(0, text, sizeof text));
    EXPECT_EQ(strlen(text), 25u);  // 24 characters and the line end
    EXPECT_EQ(text[24], '\n');
    EXPECT_FALSE(platform_ctime_text(0, text, 10));
}
