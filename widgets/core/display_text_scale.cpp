/*
 * Holds one process-wide text scale in percent, kept between 100 and largest_display_text_scale,
 * and derives it from the main font's point size. The helpers scale button font sizes and pixel
 * lengths by a scale, rounding to the nearest whole value and never shrinking below the input, and
 * a test reset registered at start-up puts the scale back to 100.
 */
#include "widgets/core/display_text_scale.h"

#include <algorithm>

#include "foundation/test_resets.h"

namespace {
int scale_in_force = 100;

// Adds half the denominator before dividing, so non-negative values round half up.
int rounded_ratio(long long numerator, long long denominator) {
    return int((numerator + denominator / 2) / denominator);
}
}  // namespace

int display_text_scale_for(int text_points) {
    if (text_points <= default_text_font_points)
        return 100;
    // A 12-point font gives (1200 + 4) / 9 = 133 %; 40 points would give 444, which is held at
    // 400.
    return std::min(largest_display_text_scale, rounded_ratio(100LL * text_points, default_text_font_points));
}

int scaled_button_points(int button_points, int scale_percent) {
    return std::max(button_points, rounded_ratio(1LL * button_points * scale_percent, 100));
}

int scaled_pixels(int pixels, int scale_percent) {
    if (pixels <= 0 || scale_percent <= 100)
        return pixels;
    // At 133 %, 5 pixels become (665 + 50) / 100 = 7.
    return rounded_ratio(1LL * pixels * std::min(scale_percent, largest_display_text_scale), 100);
}

int display_text_scale_percent() {
    return scale_in_force;
}

void set_display_text_scale_percent(int percent) {
    scale_in_force = std::clamp(percent, 100, largest_display_text_scale);
}

int display_scaled(int pixels) {
    return scaled_pixels(pixels, scale_in_force);
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
void reset_display_text_scale() {
    scale_in_force = 100;
}
// The registration runs during static initialisation; the flag itself is never read.
[[maybe_unused]] const bool display_text_scale_reset_registered =
    register_reset_for_tests(reset_layer::widgets, "display_text_scale", &reset_display_text_scale);
}  // namespace
