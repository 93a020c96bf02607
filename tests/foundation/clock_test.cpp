#include "foundation/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/string_buffer.h"
#include "tests/foundation/foundation_fixture.h"

class clock_test : public foundation_fixture {};

TEST_F(clock_test, first_reading_is_wall_time_plus_half_a_second) {
    velk_ms_clock clock;
    EXPECT_EQ(clock.read(12345, 1000), 1000500u);
    EXPECT_EQ(clock.read(12845, 1001), 1001000u);  // 500 ms of ticks later, still in line with the wall
}

TEST_F(clock_test, keeps_counting_across_the_tick_wrap) {
    velk_ms_clock clock;
    uint32_t tick = 4294967000u;  // 296 ms before the wrap
    uint64_t first = clock.read(tick, 5000000);
    uint64_t before = clock.read(4294967290u, 5000000);
    uint64_t after = clock.read(100u, 5000000);  // 106 ms after the last reading, past the wrap
    EXPECT_EQ(before - first, 290u);
    EXPECT_EQ(after - before, 106u);
    EXPECT_EQ(clock.read(1100u, 5000001), after + 1000u);
}

TEST_F(clock_test, drifts_toward_the_wall_clock_5_ms_per_reading) {
    velk_ms_clock clock;
    EXPECT_EQ(clock.read(0, 100), 100500u);
    // The wall clock says 102 s while the ticks say 100.5 s: each reading gains 5 ms.
    EXPECT_EQ(clock.read(0, 102), 100505u);
    EXPECT_EQ(clock.read(0, 102), 100510u);
    // Now the wall clock is behind (99 s): readings lose 5 ms, but never go backwards.
    EXPECT_EQ(clock.read(0, 99), 100510u);
    EXPECT_EQ(clock.read(20, 99), 100520u);
    EXPECT_EQ(clock.read(1000, 99), 101495u);
}

TEST_F(clock_test, real_clock_never_goes_backwards) {
    uint64_t previous = get_time_ms();
    for (int i = 0; i < 10000; i++) {
        uint64_t now = get_time_ms();
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_EQ(get_time_seconds(), get_time_ms() / 1000);
}

TEST_F(clock_test, test_clock_replaces_the_real_one) {
    EXPECT_FALSE(velk_test_clock_active());
    velk_test_clock_set_ms(5000);
    EXPECT_TRUE(velk_test_clock_active());
    EXPECT_EQ(get_time_ms(), 5000u);
    EXPECT_EQ(get_time_usec(), 5000000u);
    EXPECT_EQ(get_time_seconds(), 5u);
    velk_test_clock_advance_ms(1999);
    EXPECT_EQ(get_time_ms(), 6999u);
    EXPECT_EQ(get_time_seconds(), 6u);
    velk_test_clock_release();
    EXPECT_FALSE(velk_test_clock_active());
    EXPECT_GT(get_time_ms(), 1000000000000ull);  // back on the wall-based clock
}

TEST_F(clock_test, time_text_has_no_line_end) {
    string_buffer text;
    append_time_text(text, 0);
    EXPECT_EQ(text.length(), 24);  // "Thu Jan  1 00:00:00 1970" in any time zone has this length
    EXPECT_EQ(std::string(text.c_str()).find('\n'), std::string::npos);
}
