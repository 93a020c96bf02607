/*
 * Tests glyph lookup and text drawing. Printable ASCII maps to stored glyphs. UTF-8 characters
 * beyond ASCII get a generated box one or two cells wide, and combining marks take no space.
 * Opaque text is drawn through a cache of tiles per colour pair, which must give the same pixels
 * as blending each glyph in turn. The cache must pick up glyph edits and rebuild pairs it has
 * dropped. The box-glyph cache is trimmed and cleared when glyphs change.
 */
#include "widgets/core/velk_glyph_set.h"

#include <gtest/gtest.h>

#include "tests/widgets/test_glyphs.h"

TEST(velk_glyph_set, sizes_of_ascii_glyphs_and_extent_of_bytes_beyond) {
    velk_glyph_set set = make_test_glyphs(6, 10);
    int w = -1, h = -1;
    set.glyph_size('A', &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 10);
    // Control codes, DEL, bytes above 127 and negative codes all have zero size.
    for (int code : {0, 31, 127, 128, 200, -5}) {
        set.glyph_size(code, &w, &h);
        EXPECT_EQ(w, 0) << code;
        EXPECT_EQ(h, 0) << code;
    }
    set.text_extent("Ai", &w, &h);
    // In the test set, 'i' is 4 wide next to 'A' at 6.
    EXPECT_EQ(w, 6 + 4);
    set.text_extent(std::string_view("\xc1\x01", 2), &w,
                    &h);  // 0xc1 starts no sequence: a "."; 0x01 has no glyph
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 0);  // height of the last glyph
    set.text_extent("", &w, &h);
    EXPECT_EQ(w, 0);
}

TEST(velk_glyph_set, tiled_text_gives_the_pixels_of_per_glyph_blending) {
    velk_glyph_set set = make_test_glyphs();
    const velk_color text(200, 100, 50), background(10, 20, 30);
    const std::string line = "Hello, tiles! ~{}";
    // Offsets include negative ones and one near the right edge, so clipping on every side is
    // compared too.
    for (int x0 : {-7, 0, 3, 95}) {
        for (int y0 : {-4, 0, 5}) {
            velk_bitmap tiled(100, 12), blended(100, 12);
            tiled.Clear(velk_color(1, 1, 1));
            blended.Clear(velk_color(1, 1, 1));
            int end = tiled.draw_text(set, line, x0, y0, text, background);
            int x = x0;
            for (unsigned char c : line) {
                // The reference path blends one masked glyph at a time, with the same advance
                // draw_text should return.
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
    // Full coverage in white gives 255 * 255 / 256 = 254 per channel.
    EXPECT_EQ(b.get_color(3, 3), velk_color(254, 254, 254));
    // Many colour pairs in turn: the cache drops old pairs and rebuilds them correctly.
    for (int i = 0; i < 3 * velk_glyph_set::tile_cache_pairs; ++i) {
        const velk_color c(i % 256, 0, 0);
        b.draw_text(set, "A", 0, 0, c, velk_color(0, 0, 0));
        // Each red value must match a fresh blend, which checks that evicted pairs are rebuilt
        // with the new colour.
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
    // Text placed wholly past the right or bottom edge must not mark any region dirty.
    EXPECT_FALSE(b.any_dirty());
    // Neither byte has a glyph, so the pen stays at the starting x of 2.
    EXPECT_EQ(b.draw_text(set, std::string_view("\x01\x02", 2), 2, 0, velk_color(), velk_color()), 2);
}

// A set without a toolkit renders nothing beyond ASCII: each such character is the box, one cell
// (the width of "0") per cell it takes, and a combining mark takes none.
TEST(velk_glyph_set, characters_beyond_ascii_get_a_box_of_their_cells_and_are_kept) {
    velk_glyph_set set = make_test_glyphs(6, 10);
    // The cell width is the width of '0'.
    EXPECT_EQ(set.cell_width(), 6);
    EXPECT_TRUE(set.is_fallback(0xE9));
    EXPECT_EQ(set.glyph_for(0xE9).width(), 6);
    // This wide character takes two cells, so its box is 12 pixels wide.
    EXPECT_EQ(set.glyph_for(0x4F60).width(), 12);
    int w = 0, h = 0;
    set.text_extent(
        "caf\xC3\xA9 \xE4\xBD\xA0"
        "e\xCC\x81",
        &w, &h);
    // "caf", the accented e and the space take five cells (30), the wide character takes 12, and
    // "e" plus a zero-width combining mark takes 6.
    EXPECT_EQ(w, 6 * 5 + 12 + 6);
    // The box is an outline inside its cells.
    const velk_bitmap& box = set.glyph_for(0x4F60);
    // Column 0 is a black margin, the outline sits at columns 1 and 10, and the inside (column 6)
    // stays black.
    EXPECT_EQ(box.get_color(0, 5), velk_color(0, 0, 0));
    EXPECT_EQ(box.get_color(1, 5), velk_color(255, 255, 255));
    EXPECT_EQ(box.get_color(6, 5), velk_color(0, 0, 0));
    EXPECT_EQ(box.get_color(10, 5), velk_color(255, 255, 255));
    // Kept until there are too many, and dropped when the glyphs change.
    const size_t kept = set.cached_glyphs();
    set.glyph_for(0xE9);
    // A repeat lookup is served from the cache, so the count does not grow.
    EXPECT_EQ(set.cached_glyphs(), kept);
    // Looks up new code points until the cache is over its limit; trimming then empties it.
    for (uint32_t cp = 0x100; set.cached_glyphs() <= velk_glyph_set::max_cached_glyphs; ++cp)
        set.glyph_for(cp);
    set.trim_glyph_cache();
    EXPECT_EQ(set.cached_glyphs(), 0u);
    set.glyph_for(0xE9);
    // Changing any glyph drops the cached boxes, since they may depend on the glyph set.
    set.set_glyph('A', *set.glyph('B'));
    EXPECT_EQ(set.cached_glyphs(), 0u);
}

TEST(velk_glyph_set, labels_in_utf8_draw_their_characters_not_their_bytes_masked) {
    velk_glyph_set set = make_test_glyphs(6, 10);
    velk_bitmap label(100, 12), masked(100, 12);
    label.Clear(velk_color(0, 0, 0));
    masked.Clear(velk_color(0, 0, 0));
    // Before, the two bytes of an e acute drew as "C" and ")".
    const int end = label.draw_text_transparent(set, "caf\xC3\xA9!", 0, 0, velk_color(255, 255, 255));
    masked.draw_text_transparent(set, "cafC)!", 0, 0, velk_color(255, 255, 255));
    // The accented e decodes to one 6-wide glyph, so five glyphs end at 30; the two masked bytes
    // would have drawn six.
    EXPECT_EQ(end, 6 * 5);
    bool differs = false;
    for (int y = 0; y < 10; ++y)
        for (int x = 18; x < 30; ++x) differs |= label.get_color(x, y) != masked.get_color(x, y);
    EXPECT_TRUE(differs);
    velk_bitmap opaque(100, 12);
    EXPECT_EQ(opaque.draw_text(set, "caf\xC3\xA9!", 0, 0, velk_color(255, 255, 255), velk_color(0, 0, 0)),
              6 * 5);
}
