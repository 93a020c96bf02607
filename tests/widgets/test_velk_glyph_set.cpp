#include "widgets/core/velk_glyph_set.h"

#include <gtest/gtest.h>

#include "tests/widgets/test_glyphs.h"

TEST(velk_glyph_set, sizes_and_extent_mask_bytes_to_seven_bits) {
    velk_glyph_set set = make_test_glyphs(6, 10);
    int w = -1, h = -1;
    set.glyph_size('A', &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 10);
    for (int code : {0, 31, 127, 128, 200, -5}) {
        set.glyph_size(code, &w, &h);
        EXPECT_EQ(w, 0) << code;
        EXPECT_EQ(h, 0) << code;
    }
    set.text_extent("Ai", &w, &h);
    EXPECT_EQ(w, 6 + 4);
    set.text_extent(std::string_view("\xc1\x01", 2), &w, &h);  // 0xc1 -> 'A'; 0x01 has no glyph
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 0);  // height of the last glyph
    set.text_extent("", &w, &h);
    EXPECT_EQ(w, 0);
}

TEST(velk_glyph_set, tiled_text_gives_the_pixels_of_per_glyph_blending) {
    velk_glyph_set set = make_test_glyphs();
    const velk_color text(200, 100, 50), background(10, 20, 30);
    const std::string line = "Hello, tiles! ~{}";
    for (int x0 : {-7, 0, 3, 95}) {
        for (int y0 : {-4, 0, 5}) {
            velk_bitmap tiled(100, 12), blended(100, 12);
            tiled.Clear(velk_color(1, 1, 1));
            blended.Clear(velk_color(1, 1, 1));
            int end = tiled.draw_text(set, line, x0, y0, text, background);
            int x = x0;
            for (unsigned char c : line) {
                blended.DrawTextGlyph(*set.glyph(c & 0x7f), x, y0, text, background);
                x += set.glyph_width(c & 0x7f);
            }
            EXPECT_EQ(end, x);
            for (int y = 0; y < 12; ++y) {
                for (int px = 0; px < 100; ++px) {
                    ASSERT_EQ(tiled.get_pixel(px, y), blended.get_pixel(px, y))
                        << x0 << "," << y0 << " at " << px;
                }
            }
        }
    }
}

TEST(velk_glyph_set, tiles_follow_glyph_changes_and_colour_pairs) {
    velk_glyph_set set = make_test_glyphs();
    velk_bitmap b(20, 10);
    b.draw_text(set, "A", 0, 0, velk_color(255, 255, 255), velk_color(0, 0, 0));
    const uint32_t before = b.get_pixel(3, 3);
    velk_bitmap solid(6, 10);
    solid.Clear(velk_color(0, 255, 0));  // full coverage
    set.set_glyph('A', solid);
    b.draw_text(set, "A", 0, 0, velk_color(255, 255, 255), velk_color(0, 0, 0));
    EXPECT_NE(b.get_pixel(3, 3), before);
    EXPECT_EQ(b.get_color(3, 3), velk_color(254, 254, 254));
    // Many colour pairs in turn: the cache drops old pairs and rebuilds them correctly.
    for (int i = 0; i < 3 * velk_glyph_set::tile_cache_pairs; ++i) {
        const velk_color c(i % 256, 0, 0);
        b.draw_text(set, "A", 0, 0, c, velk_color(0, 0, 0));
        ASSERT_EQ(b.get_color(3, 3).red, (255 * (i % 256)) / 256);
    }
}

TEST(velk_glyph_set, text_outside_the_bitmap_draws_nothing_and_missing_glyphs_do_not_advance) {
    velk_glyph_set set = make_test_glyphs();
    velk_bitmap b(10, 10);
    b.Clear(velk_color(0, 0, 0));
    b.clear_dirty();
    b.draw_text(set, "AAA", 11, 0, velk_color(255, 0, 0), velk_color(0, 0, 255));
    b.draw_text(set, "AAA", 0, 11, velk_color(255, 0, 0), velk_color(0, 0, 255));
    EXPECT_FALSE(b.any_dirty());
    EXPECT_EQ(b.draw_text(set, std::string_view("\x01\x02", 2), 2, 0, velk_color(), velk_color()), 2);
}
