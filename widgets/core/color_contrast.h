// How far apart two colours are for a reader with low vision: the contrast ratio of their relative
// luminances (1:1 for the same colour, 21:1 for black on white), as the common accessibility
// guidelines define it. Text and marks that must be read keep at least readable_contrast against
// what they are drawn on.
#pragma once

#include <initializer_list>

#include "widgets/core/velk_color.h"

constexpr double readable_contrast = 4.5;

// 0 for black to 1 for white.
double relative_luminance(const velk_color& color);
// From 1 to 21, whichever colour is the lighter.
double contrast_ratio(const velk_color& a, const velk_color& b);
// The first of `candidates` readable on `background`; black or white, whichever reads better, when
// none is (one of the two always reaches readable_contrast).
velk_color first_readable(const velk_color& background, std::initializer_list<velk_color> candidates);
