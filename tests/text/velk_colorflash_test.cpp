/*
 * Checks the colour-flash parser and effect: hex colour strings with their warnings, flash
 * arguments that are accepted, refused or cut short, and how `tick` blends a running flash into
 * the colour it is given.
 */
#include "text/velk_colorflash.h"

#include <gtest/gtest.h>

#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {

TEST(velk_colorflash, hex_colours_and_their_warnings) {
    int saved = log_level;
    log_level = 2;
    log_capture capture;
    // Only the first six hex digits are read: FF, 80 and 00 give 255, 128 and 0, and the trailing
    // letters are ignored.
    EXPECT_EQ(GetColorFromHexString("FF8000trailing"), velk_color(255, 128, 0));
    EXPECT_EQ(GetColorFromHexString("abc"), velk_color(0, 0, 0));
    EXPECT_TRUE(capture.contains("Warning in velk_textctrl::GetColorFromHexString() - string too short.\n"));
    // A non-hex digit anywhere in the six gives black and its own warning.
    EXPECT_EQ(GetColorFromHexString("12345g"), velk_color(0, 0, 0));
    EXPECT_TRUE(capture.contains("string doesn't appear to be hex.\n"));
    log_level = saved;
}

TEST(velk_colorflash, arguments_of_any_shape_are_refused_or_cut_with_a_warning) {
    struct flash_case {
        const char* argument;
        int64_t total;
        const char* warning;
    } cases[] = {
        {"ff0000 ffff00 40", 41, nullptr},
        {"ff0000 ffff00 40 00ff00 10 0000ff 0", 41 + 11 + 1, nullptr},
        {"ff0000 ffff00", 0, "bad duration"},
        {"", 0, "bad duration"},
        {"ff0000 ffff00 -5", 0, "bad duration"},
        {"ff0000 ffff00 99999999999999999999", 0, "bad duration"},
        {"ff0000 ffff00 4x", 0, "bad duration"},
        {"ff0000 ffff00 4 00ff00 y 0000ff 3", 5, "bad subsequent duration"},
        {"ff0000 ffff00 4 00ff00", 5, "bad subsequent duration"},
    };
    for (const flash_case& c : cases) {
        log_capture capture;
        velk_colorflash flash;
        // Each accepted segment counts its duration plus one tick: "40" gives 41, and 40, 10 and 0
        // give 41 + 11 + 1. A bad later segment keeps the ones before it, so "4" still gives 5.
        EXPECT_EQ(flash.parse(c.argument), c.total) << c.argument;
        if (c.warning) {
            EXPECT_TRUE(capture.contains(c.warning)) << c.argument;
        }
        EXPECT_EQ(flash.empty(), c.total == 0);
    }
}

TEST(velk_colorflash, zero_duration_segment_shows_black_for_one_tick_and_effects_take_the_maximum) {
    velk_colorflash flash;
    flash.parse("ffffff 00ff00 0");
    // A zero-length segment still lasts one tick, and it returns black rather than the colour
    // passed in; the next tick passes the colour through unchanged.
    EXPECT_EQ(flash.tick(velk_color(1, 2, 3)), velk_color(0, 0, 0));
    EXPECT_TRUE(flash.empty());
    EXPECT_EQ(flash.tick(velk_color(1, 2, 3)), velk_color(1, 2, 3));
    flash.parse("ff0000 ff0000 4");
    flash.parse("0000ff 0000ff 2");
    // Two flashes running at once combine channel by channel through the larger value: red and
    // blue give (255, 0, 255).
    EXPECT_EQ(flash.tick(velk_color()), velk_color(255, 0, 255));
}

}  // namespace
