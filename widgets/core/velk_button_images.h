// The five images of a labelled button, drawn from the current theme, apart from any window.
#pragma once

#include <string>
#include <string_view>

#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_color.h"
#include "widgets/core/velk_theme.h"

class velk_glyph_set;

struct velk_button_image_set {
    velk_bitmap normal;
    velk_bitmap hover;
    velk_bitmap pressed;
    velk_bitmap pressed_hover;
    velk_bitmap disabled;
};

struct velk_button_look {
    std::string_view label;
    int alignment = 0;          // 0 centred; negative: left-aligned with a 2-pixel margin
    bool normal_colors = true;  // false: the theme's second colour set for normal and hover
    bool toggle_mode = false;
};

// Raised: light top/left, dark bottom/right; sunken the other way round. Two pixels wide.
void velk_draw_bevel(velk_bitmap& bitmap, velk_color fill, bool raised);

// The longest prefix of the label (at most 254 bytes, at least one character) that is at most
// max_width wide in the font.
std::string_view velk_fit_label(const velk_glyph_set& font, std::string_view label, int max_width);

// Draws a label as buttons do: centred (integer halves, 0 when larger) or at x = 2, transparent.
void velk_draw_button_label(velk_bitmap& bitmap, const velk_glyph_set& font, std::string_view label,
                            int alignment, velk_color color);

// All five images at width x height (each at least 1).
void velk_build_button_images(velk_button_image_set& images, int width, int height,
                              const velk_button_look& look, const velk_button_theme& theme,
                              const velk_glyph_set& font);
