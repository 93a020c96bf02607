/*
 * Tests velk_bitmap, a buffer of 32-bit pixels with alpha in the top byte and red, green and blue
 * below it. The tests cover its drawing primitives and how they clip, the log messages for a
 * bitmap with no pixels, scrolling rows through a ring origin, and dirty marks kept per band of
 * rows. blank gives an opaque black canvas. lit lists the non-black pixels in row order, so a
 * shape compares as a list of coordinates.
 */
#include "widgets/core/velk_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {

const velk_color black(0, 0, 0);
const velk_color red(255, 0, 0);
const velk_color green(0, 255, 0);
const velk_color white(255, 255, 255);

// The set of pixels whose colour is not black, as "x,y" strings, for comparing shapes.
std::vector<std::pair<int, int>> lit(const velk_bitmap& b) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            // Masking with 0xffffff ignores alpha, so only the colour decides whether a pixel
            // counts as lit.
            if ((b.get_pixel(x, y) & 0xffffff) != 0) {
                out.emplace_back(x, y);
            }
        }
    }
    return out;
}

velk_bitmap blank(int w, int h) {
    velk_bitmap b(w, h);
    b.Clear(black);
    return b;
}

}  // namespace

// The default size is 16 by 16, and new pixels are opaque. A zero, negative or 100000-wide size
// gives a 0 by 0 bitmap that is not ok.
TEST(velk_bitmap, creation_sizes_and_alpha) {
    velk_bitmap unsized;
    EXPECT_EQ(unsized.width(), 16);
    EXPECT_EQ(unsized.height(), 16);
    velk_bitmap b(7, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(b.get_pixel(x, y) >> 24, 255u);
        }
    }
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {-1, 4}, {100000, 2}}) {
        velk_bitmap bad(w, h);
        int gw = -1, gh = -1;
        bad.get_size(&gw, &gh);
        EXPECT_EQ(gw, 0);
        EXPECT_EQ(gh, 0);
        EXPECT_FALSE(bad.is_ok());
    }
}

TEST(velk_bitmap, empty_bitmap_logs_pixel_failure_above_level_1_and_draws_nothing) {
    velk_bitmap empty(0, 0);
    // log_level is a global, so it is saved here and restored at the end to keep it from changing
    // other tests.
    int saved = log_level;
    log_level = 2;
    {
        log_capture capture;
        empty.Clear(red);
        empty.DrawFilledRectangle(0, 0, 5, 5, red);
        empty.DrawTextGlyph(velk_bitmap(2, 2), -1, -1, red, black);
        velk_bitmap good(4, 4);
        good.DrawBitmapIgnoreAlpha(empty, 0, 0);
        EXPECT_TRUE(capture.contains("Error in velk_bitmap::Clear(), pixel data failed?\n"));
        EXPECT_TRUE(capture.contains("Error in velk_bitmap::DrawFilledRectangle(), pixel data failed?\n"));
        EXPECT_TRUE(capture.contains("Error in velk_bitmap::DrawTextGlyph(), pixel data dest failed?\n"));
        EXPECT_TRUE(
            capture.contains("Error in velk_bitmap::DrawBitmapIgnoreAlpha(), pixel data src failed?\n"));
    }
    // At level 1 the same failure logs nothing.
    log_level = 1;
    {
        log_capture capture;
        empty.Clear(red);
        EXPECT_EQ(capture.text(), "");
    }
    log_level = saved;
}

// ClearAlpha raises alpha to 0xff and keeps the colour. Clear sets the colour and alpha together.
TEST(velk_bitmap, clear_sets_colour_and_alpha_and_clear_alpha_keeps_colour) {
    velk_bitmap b(3, 3);
    b.row(1)[1] = 0x00123456;
    b.ClearAlpha();
    EXPECT_EQ(b.get_pixel(1, 1), 0xff123456u);
    b.row(1)[1] = 0x00123456;
    b.Clear(velk_color(1, 2, 3));
    EXPECT_EQ(b.get_pixel(1, 1), 0xff010203u);
}

TEST(velk_bitmap, rectangle_corners_in_any_order_fill_the_same_clipped_area) {
    velk_bitmap a = blank(10, 8), b = blank(10, 8);
    a.DrawFilledRectangle(2, 1, 12, 5, red);
    b.DrawFilledRectangle(12, 5, 2, 1, red);
    EXPECT_EQ(lit(a), lit(b));
    // Corners are inclusive and clipped. x 12 stops at 9 in a bitmap 10 wide, giving 8 columns,
    // and y runs 1 to 5, giving 5 rows.
    EXPECT_EQ(lit(a).size(), size_t(8 * 5));  // x 2..9, y 1..5
    velk_bitmap c = blank(10, 8);
    c.DrawFilledRectangle(-5, -5, -1, 20, red);  // wholly left: nothing
    c.DrawFilledRectangle(-5, -5, 0, 0, red);    // one corner pixel
    EXPECT_EQ(lit(c), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST(velk_bitmap, copy_ignores_alpha_and_clips_on_all_sides) {
    velk_bitmap source(3, 3);
    source.Clear(red);
    source.row(0)[0] = 0x00ffffff;  // alpha 0 is copied as it is
    velk_bitmap dest = blank(4, 4);
    dest.DrawBitmapIgnoreAlpha(source, -1, 2);
    // The 3 by 3 source placed at (-1, 2) loses its left column and its bottom row, leaving a 2 by
    // 2 patch.
    EXPECT_EQ(lit(dest), (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {0, 3}, {1, 3}}));
    dest.DrawBitmapIgnoreAlpha(source, 3, -2);
    // At (3, -2) only the source's bottom row lands, and only its first pixel fits, at (3, 0).
    EXPECT_EQ(dest.get_pixel(3, 0), 0xffff0000u);
    velk_bitmap at_origin = blank(4, 4);
    at_origin.DrawBitmapIgnoreAlpha(source, 0, 0);
    // Copying ignores alpha, so the transparent white source pixel arrives unchanged.
    EXPECT_EQ(at_origin.get_pixel(0, 0), 0x00ffffffu);
    dest.DrawBitmapIgnoreAlpha(dest, 1, 1);  // onto itself
    // The copy onto itself moves (0, 2), which was red before the copy, to (1, 3).
    EXPECT_EQ(dest.get_pixel(1, 3), 0xffff0000u);
}

TEST(velk_bitmap, gradient_follows_fixed_point_steps_and_keeps_alpha) {
    velk_bitmap b(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            b.row(y)[x] = 0x7f000000;
        }
    }
    // Red 0 at the left, 255 at the right; rows: C = 1 + 2 = 3, no vertical change.
    b.DrawGradientRectangle(0, 0, 3, 1, black, red, black, red);
    // Right edge after one step: 255*256 + 0; H = 3 + 2 = 5; step = 65280 / 5 = 13056.
    const int expected[4] = {0, 13056 >> 8, 26112 >> 8, 39168 >> 8};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(int(b.get_color(x, 0).red), expected[x]) << x;
        // The gradient changes only the colour bytes and leaves the 0x7f alpha in place.
        EXPECT_EQ(b.get_pixel(x, 0) >> 24, 0x7fu);
    }
    // Vertical: left edge 0 -> 200 over C = 4 + 2 = 6; first drawn row stepped once: 200*256/6.
    velk_bitmap v(1, 5);
    v.DrawGradientRectangle(0, 0, 0, 4, black, black, velk_color(0, 200, 0), velk_color(0, 200, 0));
    EXPECT_EQ(v.get_color(0, 0).green, (200 * 256 / 6) >> 8);
    // Row 4 is the fifth row drawn, so it has been stepped five times.
    EXPECT_EQ(v.get_color(0, 4).green, (5 * (200 * 256 / 6)) >> 8);
    // Starting beyond the right edge draws nothing.
    velk_bitmap n = blank(4, 4);
    n.DrawGradientRectangle(4, 0, 9, 3, red, red, red, red);
    EXPECT_TRUE(lit(n).empty());
}

TEST(velk_bitmap, circles_integer_and_float_centres) {
    velk_bitmap b = blank(9, 9);
    b.DrawFilledCircle(4, 4, 0.0f, red);
    EXPECT_EQ(lit(b), (std::vector<std::pair<int, int>>{{4, 4}}));
    // Radius 2: R2 = floor(2.5 * 2) = 5; rows t=0: half 2, t=1: half 2, t=2: half 1.
    velk_bitmap c = blank(9, 9);
    c.DrawFilledCircle(4, 4, 2.0f, red);
    // 3 rows of 5 pixels and 2 rows of 3 make 21.
    EXPECT_EQ(lit(c).size(), size_t(5 + 5 + 5 + 3 + 3));
    // Float centre radius 0: v = 0 at the centre row, span floor(cx)+1 .. floor(cx) is empty.
    velk_bitmap f = blank(9, 9);
    f.DrawFilledCircle(4.0f, 4.0f, 0.0f, red);
    EXPECT_TRUE(lit(f).empty());
    f.DrawFilledCircle(4.5f, 4.5f, 1.0f, red);
    EXPECT_FALSE(lit(f).empty());
    // Huge radii and far centres are safe.
    velk_bitmap h = blank(9, 9);
    // A radius of 50000 about an integer centre leaves every pixel unlit.
    h.DrawFilledCircle(4, 4, 50000.0f, red);
    EXPECT_TRUE(lit(h).empty());
    h.DrawFilledCircle(-2000000000, 2000000000, 40000.0f, red);
    h.DrawFilledCircle(1e30f, 4.0f, 3.0f, red);
    EXPECT_TRUE(lit(h).empty());
    h.DrawFilledCircle(4.0f, 4.0f, 1e9f, red);  // covers everything
    // On the float overload a radius of 1e9 fills all 81 pixels.
    EXPECT_EQ(lit(h).size(), size_t(81));
}

TEST(velk_bitmap, lines_follow_the_integer_walk_and_clip_long_lines) {
    velk_bitmap b = blank(8, 8);
    b.draw_line(0, 0, 7, 3, red);
    // Major x, dx 7, dy 3, error starts at 3.
    std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1},
                                                 {4, 2}, {5, 2}, {6, 3}, {7, 3}};
    EXPECT_EQ(lit(b), expected);
    velk_bitmap reversed = blank(8, 8);
    // Drawing the line from the other end lights the same pixels.
    reversed.draw_line(7, 3, 0, 0, red);
    EXPECT_EQ(lit(reversed), expected);
    // A line from very far outside costs only its visible part (and draws it).
    velk_bitmap far = blank(8, 8);
    far.draw_line(-2000000000, -2000000000 / 3, 8, 3, red);
    EXPECT_FALSE(lit(far).empty());
    velk_bitmap point = blank(4, 4);
    point.draw_line(2, 2, 2, 2, red);
    EXPECT_EQ(lit(point), (std::vector<std::pair<int, int>>{{2, 2}}));
    velk_bitmap steep = blank(4, 8);
    // The line is steep, so y is the major axis and exactly one pixel is lit on each of the 8
    // rows.
    steep.draw_line(1, 0, 2, 7, red);
    EXPECT_EQ(lit(steep).size(), size_t(8));
}

TEST(velk_bitmap, clipped_line_matches_unclipped_walk) {
    // Draw the same line into a big bitmap and a small window onto it; the overlap must agree.
    velk_bitmap big = blank(400, 400);
    // Both lines are the same line shifted. The big bitmap holds it at +200 and the small one at
    // +100, so small (x, y) must equal big (x + 100, y + 100), and clipping must not shift the
    // walk.
    big.draw_line(-50 + 200, -17 + 200, 150 + 200, 60 + 200, red);
    velk_bitmap small = blank(100, 100);
    small.draw_line(-50 - 100 + 200, -17 - 100 + 200, 150 - 100 + 200, 60 - 100 + 200, red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            EXPECT_EQ(small.get_pixel(x, y), big.get_pixel(x + 100, y + 100)) << x << "," << y;
        }
    }
}

TEST(velk_bitmap, pixels_set_and_max_keep_alpha) {
    velk_bitmap b(2, 2);
    b.row(0)[0] = 0x40102030;
    b.set_pixel(0, 0, velk_color(1, 2, 3));
    // set_pixel replaces the colour but keeps the existing alpha of 0x40.
    EXPECT_EQ(b.get_pixel(0, 0), 0x40010203u);
    b.max_pixel(0, 0, velk_color(0, 200, 1));
    // max_pixel takes the larger value of each channel: (1, 2, 3) against (0, 200, 1) gives (1,
    // 200, 3), which is 0x01c803.
    EXPECT_EQ(b.get_pixel(0, 0), 0x4001c803u);
    // These coordinates lie outside the 2 by 2 bitmap, and nothing is checked after these calls.
    b.set_pixel(-1, 0, red);
    b.set_pixel(2, 0, red);
    b.max_pixel(0, 5, red);
}

TEST(velk_bitmap, frames_by_side) {
    struct frame_case {
        int sides;
        size_t lit_pixels;
    };
    // 6 x 5 bitmap: left = two columns of 5; top = one row of 6.
    for (const frame_case& c : {frame_case{8, 10}, frame_case{1, 6}, frame_case{2, 10}, frame_case{4, 6},
                                frame_case{15, 6 * 5 - 2 * 3}}) {
        velk_bitmap b = blank(6, 5);
        b.draw_frame(c.sides);
        EXPECT_EQ(lit(b).size(), c.lit_pixels) << c.sides;
    }
    velk_bitmap b = blank(6, 5);
    b.draw_frame(8);
    EXPECT_EQ(b.get_color(0, 2), white);
    // The default left side has a white outer column and a grey inner column at 128.
    EXPECT_EQ(b.get_color(1, 2), velk_color(128, 128, 128));
    b.draw_frame(2, green);
    EXPECT_EQ(b.get_color(5, 2), green);
    // With a colour given, both columns of the right side take that colour.
    EXPECT_EQ(b.get_color(4, 2), green);
}

TEST(velk_bitmap, outline_has_black_corners) {
    velk_bitmap b = blank(5, 4);
    // The outline colours the four edges except the corner pixels, which stay black, and leaves
    // the inside as it was.
    b.draw_outline(red);
    EXPECT_EQ(b.get_color(0, 0), black);
    EXPECT_EQ(b.get_color(4, 3), black);
    EXPECT_EQ(b.get_color(2, 0), red);
    EXPECT_EQ(b.get_color(0, 2), red);
    EXPECT_EQ(b.get_color(4, 1), red);
    EXPECT_EQ(b.get_color(2, 3), red);
    EXPECT_EQ(b.get_color(2, 2), black);
}

TEST(velk_bitmap, glyph_blend_uses_green_coverage_and_divides_by_256) {
    velk_bitmap glyph(3, 1);
    glyph.row(0)[0] = 0xff00ff00;  // full coverage
    glyph.row(0)[1] = 0xff000000;  // none
    glyph.row(0)[2] = 0xffff80ff;  // half (green 0x80), other bytes ignored
    velk_bitmap b(3, 1);
    b.Clear(velk_color(10, 20, 30));
    b.DrawTextGlyph(glyph, 0, 0, white, black);
    // Coverage comes from the green byte. Full coverage is 255, so white becomes 255 * 255 / 256 =
    // 254. The background here is black and adds nothing.
    EXPECT_EQ(b.get_color(0, 0), velk_color(254, 254, 254));
    EXPECT_EQ(b.get_color(1, 0), black);
    EXPECT_EQ(b.get_color(2, 0), velk_color(128 * 255 / 256, 128 * 255 / 256, 128 * 255 / 256));
    velk_bitmap t(3, 1);
    t.Clear(velk_color(10, 20, 30));
    t.DrawTextGlyphTransparent(glyph, 0, 0, white);
    // With zero coverage the transparent draw keeps the destination colour, while DrawTextGlyph
    // writes the background.
    EXPECT_EQ(t.get_color(1, 0), velk_color(10, 20, 30));
    // The foreground weighs the coverage (128) and the destination weighs 255 minus it (127), and
    // the sum is divided by 256.
    EXPECT_EQ(t.get_color(2, 0).red, (128 * 255 + 127 * 10) / 256);
    // Negative x clips on the left.
    velk_bitmap c = blank(3, 1);
    c.DrawTextGlyph(glyph, -2, 0, white, velk_color(9, 9, 9));
    EXPECT_EQ(c.get_color(0, 0).red, (128 * 255 + 127 * 9) / 256);
    // At x = -2 only glyph column 2 lands, at x 0. x 1 is outside the glyph and stays black.
    EXPECT_EQ(c.get_color(1, 0), black);
}

TEST(velk_bitmap, scroll_rows_moves_the_picture_and_marks_exposed_rows) {
    velk_bitmap b = blank(4, 100);
    for (int y = 0; y < 100; ++y) {
        b.set_pixel(0, y, velk_color(y, 0, 0));
    }
    b.clear_dirty();
    b.scroll_rows(1);
    for (int y = 0; y < 99; ++y) {
        // Scrolling by 1 moves the picture up, so row y now shows what was at row y + 1.
        ASSERT_EQ(b.get_color(0, y).red, y + 1);
    }
    // The last row is exposed: its band is dirty, the top band is not.
    EXPECT_TRUE(b.band_dirty(int((99 + b.ring_origin()) % 100) / velk_bitmap::band_rows));
    EXPECT_FALSE(b.band_dirty(1));
    b.scroll_rows(-3);
    // Scrolling by -3 moves the picture down three rows, so row 3 shows the old row 0, whose red
    // was 1.
    EXPECT_EQ(b.get_color(0, 3).red, 1);
    // Drawing keeps working across the ring seam.
    b.DrawFilledRectangle(0, 0, 3, 99, green);
    // The rectangle covers all 4 by 100 pixels even though the stored rows wrap at the ring seam.
    EXPECT_EQ(lit(b).size(), size_t(400));
    b.scroll_rows(250);  // more than the height: everything is exposed
    EXPECT_TRUE(b.band_dirty(0) && b.band_dirty(3));
}

TEST(velk_bitmap, primitives_mark_only_the_bands_they_touch) {
    velk_bitmap b(10, 200);
    b.clear_dirty();
    EXPECT_FALSE(b.any_dirty());
    // Rows 40 to 70 fall in bands 1 and 2 only, so bands 0 and 3 stay clean.
    b.DrawFilledRectangle(0, 40, 5, 70, red);
    EXPECT_FALSE(b.band_dirty(0));
    EXPECT_TRUE(b.band_dirty(1));
    EXPECT_TRUE(b.band_dirty(2));
    EXPECT_FALSE(b.band_dirty(3));
    // Pixels written straight through row() count too.
    b.clear_dirty();
    // A pixel written through the non-const row() marks its band dirty even though no drawing
    // primitive ran.
    b.row(150)[3] = 0xff123456;
    EXPECT_TRUE(b.band_dirty(150 / velk_bitmap::band_rows));
    EXPECT_FALSE(b.band_dirty(0));
    const velk_bitmap& reader = b;
    b.clear_dirty();
    // Reading through the const row() leaves the bands clean.
    EXPECT_EQ(reader.row(150)[3], 0xff123456u);
    EXPECT_FALSE(b.any_dirty());
}
