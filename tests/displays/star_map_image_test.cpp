// The star map image, pixel by pixel: what each cell size draws for each kind of cell, with the
// colours worked out by hand from the cell words, the colour tables and the drawing primitives.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "displays/star_map_cells.h"
#include "displays/star_map_glyphs.h"
#include "tests/displays/star_map_fixture.h"

namespace {

using namespace star_map_words;

const velk_color black(0, 0, 0), white(255, 255, 255), cyan(0, 255, 255);
// Star type 7 (A): star-map colour white, saturation (204, 229, 255), ring = saturation * 153 / 256.
const velk_color a_saturation(204, 229, 255), a_ring(121, 136, 152);
// Ring halved (60, 68, 76), each channel squared over 76; then again from (23, 30, 38) over 38.
const velk_color a_q1(47, 60, 76), a_q2(13, 23, 38);
const velk_color flux1_dark(48, 48, 128), flux1_middle(96, 96, 255), flux1_light(187, 221, 255);

class star_map_image_test : public star_map_fixture {
  protected:
    void SetUp() override {
        star_map_fixture::SetUp();
        set_sector(1, 0, 0, scanned,
                   {{{3, 3}, star(7, 2)},
                    {{6, 3}, flux_end(1)},
                    {{9, 3}, dead_zone},
                    {{12, 3}, flux_end(0)},
                    {{3, 8}, nebula(2, 0, 0)},
                    {{6, 8}, partial},
                    {{9, 8}, 0},
                    {{12, 8}, flux_end(2)},
                    {{3, 12}, nebula(0, 1, 3)},
                    {{6, 12}, partial_odd | nebula(1, 0, 0)}});
    }
    // Centred on (8, 8), wide enough to show the whole sector at any size.
    const star_map_image& render(int d) {
        const int side = 16 * d + 100;
        image.get(model, 8.0, 8.0, 1, side, side, d);
        return image;
    }
    velk_color cell_pixel(int x, int y, int dx, int dy) {
        const auto [cx, cy] = cell_corner(image, x, y);
        return at(image, cx + dx, cy + dy);
    }

    star_map_image image;
};

TEST_F(star_map_image_test, one_pixel_per_cell_shows_each_cell_in_its_colour) {
    render(1);
    const struct {
        int x, y;
        velk_color color;
    } cases[] = {
        {3, 3, a_saturation},   // a star: its saturation colour
        {6, 3, cyan},           // a flux end
        {9, 3, {32, 32, 192}},  // a dead zone
        {3, 8, {128, 0, 0}},    // thick red nebula: level 2 times 64
        {3, 12, {0, 64, 192}},  // thin green, thick (level 3) blue
        {6, 8, {48, 0, 48}},    // partly scanned
        {6, 12, {64, 0, 0}},    // scan state 3 draws as scanned
        {9, 8, {64, 0, 64}},    // nothing known
        {14, 14, black},        // scanned and empty
        {-5, -5, {64, 0, 64}},  // a sector not held
    };
    for (const auto& c : cases) EXPECT_EQ(cell_pixel(c.x, c.y, 0, 0), c.color) << c.x << ", " << c.y;

    // New cells for a sector already drawn: the next render shows them, not the sector's old pixels.
    set_sector(1, 0, 0, scanned, {{{3, 3}, dead_zone}});
    image.drop();
    render(1);
    EXPECT_EQ(cell_pixel(3, 3, 0, 0), velk_color(32, 32, 192));
    EXPECT_EQ(cell_pixel(6, 3, 0, 0), black);
}

TEST_F(star_map_image_test, one_pixel_per_cell_at_the_corner_of_the_map) {
    // The last sector before INT32_MAX and the first after INT32_MIN; the cells beyond the 32-bit
    // map draw as unknown, and the rows and columns around the sector edges land in their places.
    const int x0 = INT_MAX & ~15, y0 = INT_MIN;
    set_sector(1, x0, y0, scanned, {{{x0 + 15, y0}, star(7, 2)}, {{x0, y0 + 15}, dead_zone}});
    image.get(model, double(INT_MAX), double(INT_MIN) + 8.0, 1, 60, 40, 1);
    const int64_t left = image.origin_x(), bottom = image.origin_y();
    const int rows = image.bitmap().height();
    auto pixel = [&](int64_t x, int64_t y) { return at(image, int(x - left), int(bottom + rows - 1 - y)); };
    EXPECT_EQ(pixel(int64_t(x0) + 15, y0), a_saturation);
    EXPECT_EQ(pixel(x0, int64_t(y0) + 15), velk_color(32, 32, 192));
    EXPECT_EQ(pixel(x0 + 3, y0 + 3), black);
    EXPECT_EQ(pixel(int64_t(INT_MAX) + 1, y0), velk_color(64, 0, 64));
    EXPECT_EQ(pixel(x0, int64_t(y0) + 16), velk_color(64, 0, 64));
}

TEST_F(star_map_image_test, two_pixels_per_cell_fill_star_and_flux_blocks) {
    render(2);
    for (int dx : {0, 1})
        for (int dy : {0, 1}) {
            EXPECT_EQ(cell_pixel(3, 3, dx, dy), a_saturation);
            EXPECT_EQ(cell_pixel(6, 3, dx, dy), cyan);
            EXPECT_EQ(cell_pixel(14, 14, dx, dy), black);
            EXPECT_EQ(cell_pixel(-5, -5, dx, dy), velk_color(64, 0, 64));
        }
}

TEST_F(star_map_image_test, three_and_four_pixels_draw_the_small_symbols_at_the_top_left) {
    for (int d : {3, 4}) {
        SCOPED_TRACE(d);
        render(d);
        // The star: its colour at the centre of the 3 x 3 block, the saturation colour around.
        EXPECT_EQ(cell_pixel(3, 3, 1, 1), white);
        for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {2, 1}, {1, 2}})
            EXPECT_EQ(cell_pixel(3, 3, dx, dy), a_saturation);
        EXPECT_EQ(cell_pixel(3, 3, 0, 0), black);
        // The flux end: dark corners, light edge centres, the centre left alone.
        for (auto [dx, dy] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}})
            EXPECT_EQ(cell_pixel(6, 3, dx, dy), flux1_dark);
        for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {2, 1}, {1, 2}})
            EXPECT_EQ(cell_pixel(6, 3, dx, dy), flux1_light);
        EXPECT_EQ(cell_pixel(6, 3, 1, 1), black);
        EXPECT_EQ(cell_pixel(6, 3, 3, 3), black);  // outside the block
        // Scheme 0 is grey and white, scheme 2 red and orange.
        EXPECT_EQ(cell_pixel(12, 3, 0, 0), velk_color(64, 64, 64));
        EXPECT_EQ(cell_pixel(12, 3, 1, 0), white);
        EXPECT_EQ(cell_pixel(12, 8, 0, 0), velk_color(96, 48, 48));
        EXPECT_EQ(cell_pixel(12, 8, 1, 0), velk_color(255, 192, 128));
    }
}

TEST_F(star_map_image_test, five_pixels_draw_the_flux_border_and_the_star_at_the_centre) {
    render(5);
    for (auto [dx, dy] : {std::pair{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 3}, {4, 2}, {2, 4}, {3, 4}})
        EXPECT_EQ(cell_pixel(6, 3, dx, dy), flux1_dark) << dx << ", " << dy;
    for (auto [dx, dy] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}})
        EXPECT_EQ(cell_pixel(6, 3, dx, dy), flux1_light);
    for (auto [dx, dy] : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 2}})
        EXPECT_EQ(cell_pixel(6, 3, dx, dy), black);
    EXPECT_EQ(cell_pixel(3, 3, 2, 2), white);
    EXPECT_EQ(cell_pixel(3, 3, 2, 1), a_saturation);
    EXPECT_EQ(cell_pixel(3, 3, 1, 1), black);
}

TEST_F(star_map_image_test, six_to_eight_pixels_draw_the_crosses) {
    render(6);
    EXPECT_EQ(cell_pixel(3, 3, 3, 3), white);
    EXPECT_EQ(cell_pixel(3, 3, 3, 2), a_saturation);
    EXPECT_EQ(cell_pixel(3, 3, 4, 4), black);
    // Rings of radius 2.4, 2.04, 1.68 and 1.32: on the centre row the middle ring shows at 2, black
    // inside; the dark and light rings are covered at this size.
    EXPECT_EQ(cell_pixel(6, 3, 5, 3), flux1_middle);
    EXPECT_EQ(cell_pixel(6, 3, 4, 3), black);
    for (int d : {7, 8}) {
        SCOPED_TRACE(d);
        render(d);
        const int c = d / 2;
        EXPECT_EQ(cell_pixel(3, 3, c, c), white);
        EXPECT_EQ(cell_pixel(3, 3, c + 1, c), a_saturation);
        EXPECT_EQ(cell_pixel(3, 3, c + 1, c + 1), a_q2);
        EXPECT_EQ(cell_pixel(3, 3, c - 1, c - 1), a_q2);
        EXPECT_EQ(cell_pixel(3, 3, c + 2, c), a_q1);
        EXPECT_EQ(cell_pixel(3, 3, c, c - 2), a_q1);
    }
}

TEST_F(star_map_image_test, big_cells_draw_the_glow_the_flux_rings_and_the_gradients) {
    render(20);
    // The glow: v = (7 * 0.04 + 0.4) * 20 = 13.6, a disc of radius 2.72 in the star colour; five
    // pixels right, D = (5 / 13.6 + 0.5) * 0.5 +- 0.02, between ring and Q1 by (D - 0.25) / 0.24.
    EXPECT_EQ(cell_pixel(3, 3, 12, 10), white);
    const velk_color glow = cell_pixel(3, 3, 15, 10);
    EXPECT_GE(glow.red, 58);
    EXPECT_LE(glow.red, 71);
    EXPECT_GE(glow.green, 71);
    EXPECT_LE(glow.green, 85);
    EXPECT_GE(glow.blue, 87);
    EXPECT_LE(glow.blue, 101);
    // Past D = 0.71 the glow leaves the background alone.
    EXPECT_EQ(cell_pixel(3, 3, 0, 0), black);
    // Rings of radius 8, 6.8, 5.6 and 4.4 around the cell centre.
    const struct {
        int dx;
        velk_color color;
    } row[] = {{4, black},        {5, flux1_light}, {6, flux1_middle},
               {7, flux1_middle}, {8, flux1_dark},  {9, black}};
    for (const auto& r : row) EXPECT_EQ(cell_pixel(6, 3, 10 + r.dx, 10), r.color) << r.dx;
    // The gradient whose top-left corner is the thick red cell starts one 8.8 step below 128:
    // 128 * 256 + (0 - 128) * 256 / 21 = 31208, and 31208 >> 8 = 121.
    EXPECT_EQ(cell_pixel(3, 8, 10, 10), velk_color(121, 0, 0));
    // The same render again is the same picture: the glow's grain belongs to the star.
    const velk_bitmap first = image.bitmap();
    image.drop();
    render(20);
    EXPECT_EQ(cell_pixel(3, 3, 15, 10), glow);
    EXPECT_EQ(image.render_count(), 2);
    (void)first;
}

TEST_F(star_map_image_test, flux_lines_join_ends_in_the_shown_universe_only) {
    add_flux(2, 12, 1, 12, 12, 1);
    add_flux(4, 14, 1, 5, 5, 2);  // into the next universe: no line
    for (int d : {1, 5}) {
        SCOPED_TRACE(d);
        image.drop();
        render(d);
        const auto [x2, y12] = cell_corner(image, 2, 12);
        const auto [x7, unused] = cell_corner(image, 7, 12);
        (void)unused;
        const int k = d / 2, row = y12 + d / 2;
        EXPECT_EQ(at(image, x2 + k, row), cyan);
        EXPECT_EQ(at(image, x7 + k, row), cyan);
        // Nothing cyan between the two ends of the other flux (at five pixels no symbol is cyan).
        if (d == 5) {
            int cyan_pixels = 0;
            for (int y = 0; y < image.bitmap().height(); y++)
                for (int x = 0; x < image.bitmap().width(); x++) cyan_pixels += at(image, x, y) == cyan;
            EXPECT_EQ(cyan_pixels, 10 * 5 + 1);
        }
    }
}

TEST_F(star_map_image_test, renders_anew_only_when_it_must) {
    image.get(model, 8.0, 8.0, 1, 200, 100, 10);
    EXPECT_EQ(image.render_count(), 1);
    image.get(model, 8.5, 8.2, 1, 200, 100, 10);  // within the margin: the blit moves
    EXPECT_EQ(image.render_count(), 1);
    image.get(model, 10.0, 8.0, 1, 200, 100, 10);  // two cells: still inside the image
    EXPECT_EQ(image.render_count(), 1);
    image.get(model, 11.0, 8.0, 1, 200, 100, 10);  // three: past its right edge
    EXPECT_EQ(image.render_count(), 2);
    image.get(model, 11.0, 8.0, 2, 200, 100, 10);  // another universe
    EXPECT_EQ(image.render_count(), 3);
    image.get(model, 11.0, 8.0, 2, 200, 100, 11);  // another scale
    EXPECT_EQ(image.render_count(), 4);
    image.drop();
    const star_map_offsets o = image.get(model, 11.0, 8.0, 2, 200, 100, 11);
    EXPECT_EQ(image.render_count(), 5);
    // The view's centre is at the display's centre: (cx - origin) * d - W / 2.
    EXPECT_EQ(o.dx, int(std::floor((11.0 - double(image.origin_x())) * 11)) - 100);
    EXPECT_GE(o.dx, 0);
    EXPECT_GE(o.dy, 0);
    EXPECT_LE(o.dx + 200, image.bitmap().width());
    EXPECT_LE(o.dy + 100, image.bitmap().height());
}

TEST_F(star_map_image_test, any_cell_word_and_flux_draws_without_harm) {
    set_sector(1, 16, 0, 0xffffffffu, {{{17, 1}, 0xfffffff0u}, {{18, 1}, 0x0000000au}});
    add_flux(INT_MIN, INT_MIN, 1, INT_MAX, INT_MAX, 1);
    add_flux(INT_MAX, 0, 1, 20, 5, 1);
    add_flux(INT_MIN, 5, 1, INT_MIN, 9, 1);
    for (int d : {1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 60, 195}) {
        image.get(model, 20.0, 5.0, 1, 300, 200, d);
        image.get(model, 2.1e9, -2.1e9, 1, 300, 200, d);
    }
    EXPECT_EQ(image.render_count(), 24);
}

TEST(star_map_gradient_test, cell_gradients_are_the_primitives_picture) {
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    auto colour = [&] { return velk_color(int(next() % 256), int(next() % 256), int(next() % 256)); };
    for (int d = 2; d <= 14; d++)
        for (int round = 0; round < 20; round++) {
            const velk_color tl = colour(), tr = colour(), bl = colour(), br = round % 5 ? colour() : tl;
            // Inside, and cut by each edge of the bitmap.
            for (auto [x0, y0] : {std::pair{3, 4}, {-2, 5}, {5, -3}, {40 - d + 2, 6}}) {
                velk_bitmap mine(40, 30), theirs(40, 30);
                draw_cell_gradient(mine, x0, y0, d, tl, tr, bl, br);
                theirs.DrawGradientRectangle(x0, y0, x0 + d - 1, y0 + d - 1, tl, tr, bl, br);
                for (int y = 0; y < 30; y++)
                    for (int x = 0; x < 40; x++)
                        ASSERT_EQ(mine.get_pixel(x, y), theirs.get_pixel(x, y))
                            << d << " at " << x << ", " << y;
            }
        }
}

TEST(star_map_glyph_test, star_steps_and_colours_out_of_range) {
    EXPECT_EQ(darker_star_step(a_ring), a_q1);
    EXPECT_EQ(darker_star_step(a_q1), a_q2);
    EXPECT_EQ(darker_star_step(black), black);
    star_glyph_colors colors;
    EXPECT_FALSE(star_glyph_colors_for(0, &colors));
    EXPECT_FALSE(star_glyph_colors_for(10, &colors));
    velk_bitmap bitmap(9, 9);
    draw_star_glyph(bitmap, 4, 4, 5, 12, white, 0);  // an unknown type draws nothing
    EXPECT_EQ(bitmap.get_color(4, 4), black);
}

velk_bitmap glyph_at(int heading) {
    velk_bitmap bitmap(41, 41);
    bitmap.Clear(black);
    draw_ship_glyph(bitmap, 20, 20, heading, white);
    return bitmap;
}

TEST(star_map_glyph_test, ship_glyph_points_its_nose_by_heading) {
    const velk_bitmap east = glyph_at(0), north = glyph_at(90), north_east = glyph_at(45);
    // The hull's middle is all fill: the full colour.
    for (const velk_bitmap* b : {&east, &north, &north_east}) EXPECT_EQ(b->get_color(20, 20), white);
    // Heading 0: the nose to the right. The outline averages to almost nothing beside the fill, so
    // what shows is the fill: the hull's tip 5 pixels right of the centre, the pods' tails 6 left.
    EXPECT_NE(east.get_color(25, 20), black);
    EXPECT_NE(east.get_color(14, 16), black);
    for (int y = 0; y < 41; y++) {
        EXPECT_EQ(east.get_color(26, y), black);
        EXPECT_EQ(east.get_color(13, y), black);
    }
    // Heading 90 is heading 0 turned a quarter left: pixel (o, m) of one is pixel (-m, o) of the
    // other, exactly (no sample falls on a rounding tie).
    for (int m = -8; m <= 8; m++)
        for (int o = -8; o <= 8; o++)
            EXPECT_EQ(north.get_pixel(20 + o, 20 + m), east.get_pixel(20 - m, 20 + o)) << o << ", " << m;
    EXPECT_NE(north.get_color(20, 15), black);
    for (int x = 0; x < 41; x++) EXPECT_EQ(north.get_color(x, 14), black);
    // Heading 0 is symmetric about its axis, and so is 45 about the diagonal it points along.
    for (int m = -8; m <= 8; m++)
        for (int o = -8; o <= 8; o++) {
            EXPECT_EQ(east.get_pixel(20 + o, 20 + m), east.get_pixel(20 + o, 20 - m));
            EXPECT_EQ(north_east.get_pixel(20 + o, 20 + m), north_east.get_pixel(20 - m, 20 - o));
        }
    // 45 degrees: the tip on the diagonal up and to the right.
    EXPECT_NE(north_east.get_color(23, 17), black);
    EXPECT_EQ(north_east.get_color(24, 16), black);
    // Outline samples are 1/256 of fill, so the outline shows dimmer than the hull.
    const ship_glyph& g = ship_glyph_for_heading(0);
    EXPECT_EQ(g.largest, 256);
    EXPECT_EQ(&ship_glyph_for_heading(360 + 45), &ship_glyph_for_heading(45));
    EXPECT_EQ(&ship_glyph_for_heading(-315), &ship_glyph_for_heading(45));
}

TEST(star_map_glyph_test, ship_sprite_has_the_described_shape) {
    // Pods at rows 2..9 and 25..32 from column 2, the hull's nose at column 42, an outline around.
    EXPECT_EQ(ship_sprite_cell(5, 2), 1);
    EXPECT_EQ(ship_sprite_cell(28, 2), 1);
    EXPECT_EQ(ship_sprite_cell(5, 1), 0);
    EXPECT_EQ(ship_sprite_cell(17, 42), 1);
    EXPECT_EQ(ship_sprite_cell(17, 43), 0);
    EXPECT_EQ(ship_sprite_cell(17, 20), 2);
    EXPECT_EQ(ship_sprite_cell(1, 10), 0);
    EXPECT_EQ(ship_sprite_cell(33, 10), 0);
    for (int r = 0; r < ship_sprite_rows; r++)
        for (int k = 0; k < ship_sprite_columns; k++)
            EXPECT_EQ(ship_sprite_cell(r, k), ship_sprite_cell(34 - r, k));
}

TEST(star_map_glyph_test, ship_glyph_far_outside_draws_nothing) {
    velk_bitmap bitmap(20, 20);
    bitmap.Clear(black);
    draw_ship_glyph(bitmap, -5, 10, 0, white);  // its nose would reach x = 2
    draw_ship_glyph(bitmap, 10, 24, 90, white);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) ASSERT_EQ(bitmap.get_color(x, y), black);
    draw_ship_glyph(bitmap, -4, 10, 0, white);
    EXPECT_NE(bitmap.get_color(1, 10), black);
}

}  // namespace
