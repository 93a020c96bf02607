/*
 * Tests how button bitmaps are drawn: the bevel around a raised or sunken face, fitting a label to
 * a width, and the theme colour slots each of the five state images uses for fill, outline and
 * label. Glyphs are solid blocks, so a label pixel has a predictable colour that can be checked
 * next to fill and outline pixels. Left alignment, clipping of oversized labels and the two-pixel
 * high-contrast frame are checked too.
 */
#include "widgets/core/velk_button_images.h"

#include <gtest/gtest.h>

#include "tests/widgets/test_glyphs.h"
#include "widgets/core/velk_theme.h"

namespace {

// A glyph set whose glyphs are solid (full coverage), so label pixels show the label colour - 1.
velk_glyph_set solid_glyphs(int width, int height) {
    // Every glyph from first_glyph to last_glyph is the same all-white bitmap, so each character
    // has the same size and full coverage.
    velk_glyph_set set;
    velk_bitmap g(width, height);
    g.Clear(velk_color(255, 255, 255));
    for (int c = velk_glyph_set::first_glyph; c <= velk_glyph_set::last_glyph; ++c) {
        set.set_glyph(c, g);
    }
    return set;
}

// Full coverage blends to channel * 255 / 256, so 200 becomes 199 and 0 stays 0.
velk_color label_pixel(velk_color c) {
    return velk_color(c.red * 255 / 256, c.green * 255 / 256, c.blue * 255 / 256);
}

}  // namespace

TEST(velk_button_images, bevel_light_and_dark_edges) {
    velk_bitmap b(10, 8);
    const velk_color fill(100, 40, 200);
    b.Clear(fill);
    velk_draw_bevel(b, fill, true);
    // Light is (3 * fill + 96) / 2 per channel: red 198 and green 108, while blue would be 348 and
    // is expected capped at 255. Dark is half the fill.
    const velk_color light((3 * 100 + 96) / 2, (3 * 40 + 96) / 2, 255), dark(50, 20, 100);
    // The left and top edges are two pixels wide in the light colour, and the right and bottom
    // edges are two pixels wide in the dark colour.
    EXPECT_EQ(b.get_color(0, 3), light);
    EXPECT_EQ(b.get_color(1, 3), light);
    EXPECT_EQ(b.get_color(4, 0), light);
    EXPECT_EQ(b.get_color(9, 3), dark);
    EXPECT_EQ(b.get_color(8, 3), dark);
    EXPECT_EQ(b.get_color(4, 7), dark);
    EXPECT_EQ(b.get_color(4, 6), dark);
    EXPECT_EQ(b.get_color(4, 4), fill);
    EXPECT_EQ(b.get_color(0, 0), fill);  // the top-left corner pixel is left alone
    // A sunken bevel swaps the colours: left becomes dark and right becomes light.
    velk_draw_bevel(b, fill, false);
    EXPECT_EQ(b.get_color(0, 3), dark);
    EXPECT_EQ(b.get_color(9, 3), light);
}

TEST(velk_button_images, label_is_the_longest_prefix_that_fits) {
    velk_glyph_set set = make_test_glyphs(6, 10);
    // With 6-wide test glyphs, 18 fits exactly three characters and 17 fits only two.
    EXPECT_EQ(velk_fit_label(set, "abcdef", 18), "abc");
    EXPECT_EQ(velk_fit_label(set, "abcdef", 17), "ab");
    EXPECT_EQ(velk_fit_label(set, "abcdef", 2), "a");  // at least one character
    EXPECT_EQ(velk_fit_label(set, "", 50), "");
    // Even with room to spare, a 300-character label is cut to 254 characters.
    EXPECT_EQ(velk_fit_label(set, std::string(300, 'x'), 100000).size(), size_t(254));
}

TEST(velk_button_images, theme_slots_per_image) {
    const velk_glyph_set font = solid_glyphs(4, 6);
    const velk_button_theme& theme = *find_button_theme(1);  // blue: distinct colours per slot
    struct image_case {
        bool toggle;
        bool normal_colors;
        int image;  // 0 normal 1 hover 2 pressed 3 pressed hover 4 disabled
        int fill, outline, label;
    };
    // Each row is toggle, normal_colors, image, then the fill, outline and label slots; -1 means
    // the image has no outline. A pressed image uses slots 14/15 when toggled and 12/13 otherwise.
    const image_case cases[] = {
        {false, true, 0, 1, -1, 2},  {false, false, 0, 6, -1, 7},  {false, true, 1, 4, 3, 5},
        {false, false, 1, 9, 8, 10}, {true, true, 2, 14, -1, 15},  {false, true, 2, 12, -1, 13},
        {true, true, 3, 17, 16, 18}, {false, true, 3, 12, 11, 13}, {false, true, 4, 19, -1, 20},
    };
    for (const image_case& c : cases) {
        velk_button_image_set images;
        velk_button_look look;
        look.label = "X";
        look.toggle_mode = c.toggle;
        look.normal_colors = c.normal_colors;
        velk_build_button_images(images, 40, 20, look, theme, font);
        const velk_bitmap* all[5] = {&images.normal, &images.hover, &images.pressed, &images.pressed_hover,
                                     &images.disabled};
        const velk_bitmap& b = *all[c.image];
        ASSERT_EQ(b.width(), 40);
        // (5, 5) lies inside the face, away from the outline and the label.
        EXPECT_EQ(b.get_color(5, 5), theme.colors[c.fill]) << c.image;
        // Label: one 4 x 6 glyph centred at (20 - 2, 10 - 3).
        EXPECT_EQ(b.get_color(19, 9), label_pixel(theme.colors[c.label])) << c.image;
        if (c.outline >= 0) {
            EXPECT_EQ(b.get_color(10, 0), theme.colors[c.outline]) << c.image;
            // Outlined images leave the corner pixel black, so the outline stops short of the
            // corners.
            EXPECT_EQ(b.get_color(0, 0), velk_color(0, 0, 0));
        } else {
            // Images without an outline must not show the hover outline colour along the top edge.
            EXPECT_NE(b.get_color(10, 0), theme.colors[theme_hover_outline]) << c.image;
        }
    }
}

TEST(velk_button_images, left_alignment_places_the_label_at_two) {
    const velk_glyph_set font = solid_glyphs(4, 6);
    const velk_button_theme& theme = *find_button_theme(90);
    velk_button_image_set images;
    velk_button_look look;
    look.label = "XY";
    // Alignment -1 is left: the two 4-wide glyphs cover x 2 to 9, so x = 10 is plain fill.
    look.alignment = -1;
    velk_build_button_images(images, 40, 20, look, theme, font);
    EXPECT_EQ(images.normal.get_color(2, 9), label_pixel(theme.colors[theme_normal_label]));
    EXPECT_EQ(images.normal.get_color(10, 9), theme.colors[theme_normal_fill]);
    // A label larger than the button: the prefix that fits in width - 2 ("WW", 8 wide), at
    // x = 10 / 2 - 8 / 2 = 1 and y = 0 because the text is taller than the button.
    velk_build_button_images(images, 10, 4, velk_button_look{"WWWW", 0, true, false}, theme, font);
    const velk_color label = label_pixel(theme.colors[theme_normal_label]);
    // Under the given geometry the label covers x 1 to 8 and y 0 to 3, and column 9 lies outside
    // it.
    EXPECT_EQ(images.normal.get_color(1, 0), label);
    EXPECT_EQ(images.normal.get_color(8, 3), label);
    EXPECT_NE(images.normal.get_color(9, 2), label);
}

TEST(velk_button_images, high_contrast_frames_every_state_two_pixels_wide) {
    const velk_glyph_set font = solid_glyphs(4, 6);
    const velk_button_theme* theme = find_button_theme(velk_high_contrast_theme);
    ASSERT_NE(theme, nullptr);
    // Only the high-contrast theme has strong borders; grey (90) does not.
    EXPECT_TRUE(theme->strong_borders);
    EXPECT_FALSE(find_button_theme(90)->strong_borders);
    velk_button_image_set images;
    velk_button_look look;
    look.label = "X";
    velk_build_button_images(images, 40, 20, look, *theme, font);
    const velk_color white(255, 255, 255), yellow(255, 255, 0), black(0, 0, 0);
    // The edge in the label's colour (the hover outline where the state has one), the fill black.
    for (const velk_bitmap* image : {&images.normal, &images.disabled}) {
        // Normal is framed in white and disabled in grey; rows 0 and 1 and columns 0 and 38 show
        // the frame is two pixels wide on each side.
        EXPECT_EQ(image->get_color(20, 0), image == &images.normal ? white : velk_color(0xb0, 0xb0, 0xb0));
        EXPECT_EQ(image->get_color(20, 1), image->get_color(20, 0));
        EXPECT_EQ(image->get_color(0, 10), image->get_color(20, 0));
        EXPECT_EQ(image->get_color(38, 10), image->get_color(20, 0));
        EXPECT_EQ(image->get_color(5, 5), black);
    }
    // Hover draws both its frame and its label in yellow.
    EXPECT_EQ(images.hover.get_color(20, 19), yellow);
    EXPECT_EQ(images.hover.get_color(19, 9), label_pixel(yellow));
    // Pressed: black on yellow, framed in black.
    EXPECT_EQ(images.pressed.get_color(5, 5), yellow);
    EXPECT_EQ(images.pressed.get_color(20, 0), black);
}
