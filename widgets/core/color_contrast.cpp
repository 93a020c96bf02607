/*
 * Turns each colour into a relative luminance from its clamped channels, compares two luminances
 * as a ratio, and picks the first candidate colour that reaches readable_contrast on a background,
 * falling back to black or white.
 */
#include "widgets/core/color_contrast.h"

#include <cmath>

namespace {

double linear_channel(int value) {
    const double c = (value < 0 ? 0 : value > 255 ? 255 : value) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double relative_luminance(const velk_color& color) {
    return 0.2126 * linear_channel(color.red) + 0.7152 * linear_channel(color.green) +
           0.0722 * linear_channel(color.blue);
}

double contrast_ratio(const velk_color& a, const velk_color& b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    // The 0.05 added to both sides keeps the ratio finite for black: black on white gives 1.05 /
    // 0.05 = 21, and any colour on itself gives 1.
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

velk_color first_readable(const velk_color& background, std::initializer_list<velk_color> candidates) {
    for (const velk_color& candidate : candidates)
        if (contrast_ratio(candidate, background) >= readable_contrast)
            return candidate;
    const velk_color black(0, 0, 0), white(255, 255, 255);
    // On a tie the comparison is >=, so black is chosen.
    return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}
