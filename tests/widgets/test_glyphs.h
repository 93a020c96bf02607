// Hand-made glyphs for tests that draw text without a toolkit font.
#pragma once

#include "widgets/core/velk_glyph_set.h"

// Every printable code gets a glyph `width` x `height`, whose coverage (green byte) at (x, y) is
// (code * 7 + x * 31 + y * 17) % 256, with column 0 always empty so glyphs have both full and zero
// coverage. Code 'i' is made narrower (width - 2) to tell widths apart.
inline velk_glyph_set make_test_glyphs(int width = 6, int height = 10) {
    velk_glyph_set set;
    for (int code = velk_glyph_set::first_glyph; code <= velk_glyph_set::last_glyph; ++code) {
        const int w = code == 'i' ? width - 2 : width;
        velk_bitmap glyph(w, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t t = x == 0 ? 0u : uint32_t((code * 7 + x * 31 + y * 17) % 256);
                glyph.row(y)[x] = 0xff000000u | (t << 16) | (t << 8) | t;
            }
        }
        set.set_glyph(code, glyph);
    }
    return set;
}
