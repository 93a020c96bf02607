// Shared fixtures of the text tests: a fixed-pitch font of 8-pixel glyphs without a toolkit.
#pragma once

#include <string>

#include "text/velk_textctrl_model.h"
#include "widgets/core/velk_glyph_set.h"

#include "foundation/tick_timer.h"

namespace text_test {

// Frees the timers of earlier tests; declare it before the models of a fixture.
struct timer_reset {
    timer_reset() { tick_timers_reset_for_tests(); }
};

constexpr int glyph_width = 8;
constexpr int glyph_height = 12;

// Advance widths as a font gives them: codes 32-126 (bytes masked to 7 bits) are 8 wide.
inline void fixed_widths(int* widths) {
    for (int c = 0; c < 256; ++c) {
        int code = c & 0x7f;
        widths[c] = (code >= 32 && code <= 126) ? glyph_width : 0;
    }
}

// A glyph set whose glyphs are full-coverage blocks with a one-pixel notch, so that text colour,
// position and background can all be read back from pixels. Blank is empty.
inline void fill_block_font(velk_glyph_set& font) {
    for (int code = 32; code <= 126; ++code) {
        velk_bitmap glyph(glyph_width, glyph_height);
        glyph.Clear(velk_color(0, 0, 0));
        if (code != ' ') {
            glyph.DrawFilledRectangle(1, 1, glyph_width - 2, glyph_height - 2, velk_color(255, 255, 255));
            glyph.set_pixel(1 + code % 6, 1 + code % 10, velk_color(0, 0, 0));
        }
        font.set_glyph(code, glyph);
    }
}

// A model of width x height pixels with the fixed font.
inline void setup_model(velk_textctrl_model& model, int width, int height) {
    int widths[256];
    fixed_widths(widths);
    model.set_font_metrics(widths, glyph_height);
    model.set_client_size(width, height);
}

inline std::string rows_of(const velk_textctrl_model& model) {
    std::string out;
    for (int64_t r = 0; r <= model.last_row(); ++r) {
        out += model.store().row_text(size_t(r));
        out += model.store().row_hard_break(size_t(r)) ? "|\n" : "~\n";
    }
    return out;
}

}  // namespace text_test
