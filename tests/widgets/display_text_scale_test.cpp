// The owner-drawn texts follow the main font: the scale its size gives, the button font and the
// pixel rows that grow with it.
#include "widgets/core/display_text_scale.h"

#include <gtest/gtest.h>

#include "foundation/test_resets.h"

// Up to 9 points the scale stays at 100. Above that it is points / 9 as a percent, rounded: 10
// gives 111.1, so 111, and 14 gives 155.6, so 156. From 36 points it stays at 400. Negative sizes
// give 100.
TEST(display_text_scale, follows_the_main_font_above_its_default_only) {
    const struct {
        int text_points;
        int percent;
    } cases[] = {{1, 100},  {7, 100},  {9, 100},  {10, 111},  {13, 144}, {14, 156},
                 {18, 200}, {27, 300}, {36, 400}, {200, 400}, {-5, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(display_text_scale_for(c.text_points), c.percent) << c.text_points << " pt";
    }
}

// Values are rounded, so 9 at 150 is 13.5, giving 14, and 16 at 156 is 24.96, giving 25. Scales
// below 100 leave the base unchanged. 1000 is held at 400, so 16 becomes 64.
TEST(display_text_scale, button_points_and_pixels_grow_never_shrink) {
    const struct {
        int base;
        int percent;
        int points;
        int pixels;
    } cases[] = {{9, 100, 9, 9},    {9, 150, 14, 14}, {9, 200, 18, 18}, {12, 200, 24, 24},
                 {16, 156, 25, 25}, {1, 400, 4, 4},   {9, 50, 9, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(scaled_button_points(c.base, c.percent), c.points) << c.base << " at " << c.percent;
        EXPECT_EQ(scaled_pixels(c.base, c.percent), c.pixels) << c.base << " at " << c.percent;
    }
    EXPECT_EQ(scaled_pixels(0, 200), 0);
    EXPECT_EQ(scaled_pixels(16, 1000), 64);  // the largest scale bounds a bad value
}

// Setting the scale bounds it between 100 and largest_display_text_scale. The process-state reset
// brings it back to 100, so other tests see unscaled values.
TEST(display_text_scale, the_scale_in_force_is_bounded_and_reset) {
    set_display_text_scale_percent(200);
    EXPECT_EQ(display_scaled(16), 32);
    EXPECT_EQ(display_scaled(120), 240);
    set_display_text_scale_percent(5);
    EXPECT_EQ(display_text_scale_percent(), 100);
    set_display_text_scale_percent(100000);
    EXPECT_EQ(display_text_scale_percent(), largest_display_text_scale);
    reset_process_state_for_tests();
    EXPECT_EQ(display_text_scale_percent(), 100);
    EXPECT_EQ(display_scaled(16), 16);
}
