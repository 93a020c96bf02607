/*
 * Builds the five state images of a labelled button into off-screen bitmaps from a theme's colour
 * table and a glyph font. velk_build_button_images picks a recipe for each state and hands it to
 * draw_image. Each recipe gives a fill, raised or sunken, an optional outline and a label colour,
 * all indexes into theme.colors. draw_image recreates the bitmap, fills it, then draws the bevel,
 * the outline, the strong borders when the theme asks for them, and last the label. The label is
 * cut by velk_fit_label and placed by velk_draw_button_label.
 */
#include "widgets/core/velk_button_images.h"

#include <algorithm>

#include "widgets/core/velk_glyph_set.h"

void velk_draw_bevel(velk_bitmap& bitmap, velk_color fill, bool raised) {
    const int w = bitmap.width(), h = bitmap.height();
    // lighten maps a channel c to (3c + 96) / 2 capped at 255, so 100 becomes 198 and anything
    // from 138 up becomes 255; dark halves each channel, so 100 becomes 50.
    auto lighten = [](int c) { return std::min(255, (3 * c + 96) / 2); };
    const velk_color light(lighten(fill.red), lighten(fill.green), lighten(fill.blue));
    const velk_color dark(fill.red / 2, fill.green / 2, fill.blue / 2);
    const velk_color first = raised ? light : dark;
    const velk_color second = raised ? dark : light;
    // The first colour covers columns 0-1 and rows 0-1, the second the last two columns and rows;
    // inner lines start and end one pixel further in, so the colours meet on a diagonal at the
    // top-right and bottom-left corners and pixel (0, 0) keeps the fill.
    bitmap.draw_line(0, 1, 0, h - 1, first);
    bitmap.draw_line(1, 1, 1, h - 2, first);
    bitmap.draw_line(1, 0, w - 1, 0, first);
    bitmap.draw_line(1, 1, w - 2, 1, first);
    bitmap.draw_line(w - 1, 1, w - 1, h - 1, second);
    bitmap.draw_line(w - 2, 2, w - 2, h - 2, second);
    bitmap.draw_line(1, h - 1, w - 1, h - 1, second);
    bitmap.draw_line(2, h - 2, w - 2, h - 2, second);
}

std::string_view velk_fit_label(const velk_glyph_set& font, std::string_view label, int max_width) {
    // Labels longer than 254 bytes are measured and drawn as their first 254 bytes.
    label = label.substr(0, std::min<size_t>(label.size(), 254));
    if (label.empty()) {
        return label;
    }
    // The first character is always kept, even if it alone is wider than max_width. Bytes are
    // masked to seven bits, so a byte of 128 and above is measured as the glyph of its low bits.
    // With glyphs 6 wide and max_width 20, three characters fit (18) and a fourth would make 24.
    size_t length = 1;
    int width = font.glyph_width(label[0] & 0x7f);
    while (length < label.size()) {
        const int next = width + font.glyph_width(label[length] & 0x7f);
        if (next > max_width) {
            break;
        }
        width = next;
        ++length;
    }
    return label.substr(0, length);
}

void velk_draw_button_label(velk_bitmap& bitmap, const velk_glyph_set& font, std::string_view label,
                            int alignment, velk_color color) {
    // The label may take the bitmap width less two pixels.
    const std::string_view shown = velk_fit_label(font, label, bitmap.width() - 2);
    if (shown.empty()) {
        return;
    }
    int text_width = 0, text_height = 0;
    font.text_extent(shown, &text_width, &text_height);
    // Integer halves: a 40-pixel bitmap and 15-pixel text give x = 20 - 7 = 13; text wider than
    // the bitmap is clamped to 0 rather than starting at a negative x.
    int x = std::max(0, bitmap.width() / 2 - text_width / 2);
    const int y = std::max(0, bitmap.height() / 2 - text_height / 2);
    // Left alignment replaces only x; y stays centred.
    if (alignment < 0) {
        x = 2;
    }
    bitmap.draw_text_transparent(font, shown, x, y, color);
}

namespace {

// Indexes into theme.colors; with outline -1, draw_outline is skipped and strong borders take the
// label colour instead.
struct image_recipe {
    int fill;
    bool raised;
    int outline;  // -1 for none
    int label;
};

void draw_image(velk_bitmap& image, int width, int height, const image_recipe& recipe,
                const velk_button_look& look, const velk_button_theme& theme, const velk_glyph_set& font) {
    // create replaces the size and contents, so nothing from an earlier build of the same image
    // survives.
    image.create(width, height);
    const velk_color fill = theme.colors[recipe.fill];
    image.Clear(fill);
    velk_draw_bevel(image, fill, recipe.raised);
    if (recipe.outline >= 0) {
        image.draw_outline(theme.colors[recipe.outline]);
    }
    // Drawn after the bevel and outline, so it covers them where they overlap; the label comes
    // last and sits on top of everything.
    if (theme.strong_borders) {
        const velk_color edge = theme.colors[recipe.outline >= 0 ? recipe.outline : recipe.label];
        image.draw_frame(velk_bitmap::frame_all, edge);  // two pixels at the sides, one above and below
        image.draw_line(0, 1, width - 1, 1, edge);
        image.draw_line(0, height - 2, width - 1, height - 2, edge);
    }
    velk_draw_button_label(image, font, look.label, look.alignment, theme.colors[recipe.label]);
}

}  // namespace

void velk_build_button_images(velk_button_image_set& images, int width, int height,
                              const velk_button_look& look, const velk_button_theme& theme,
                              const velk_glyph_set& font) {
    // Sizes below 1 are raised to 1.
    width = std::max(1, width);
    height = std::max(1, height);
    const bool normal = look.normal_colors;
    const image_recipe normal_recipe =
        normal ? image_recipe{theme_normal_fill, true, -1, theme_normal_label}
               : image_recipe{theme_alt_normal_fill, true, -1, theme_alt_normal_label};
    const image_recipe hover_recipe =
        normal ? image_recipe{theme_hover_fill, true, theme_hover_outline, theme_hover_label}
               : image_recipe{theme_alt_hover_fill, true, theme_alt_hover_outline, theme_alt_hover_label};
    const image_recipe pressed_recipe =
        look.toggle_mode ? image_recipe{theme_toggle_pressed_fill, false, -1, theme_toggle_pressed_label}
                         : image_recipe{theme_push_pressed_fill, false, -1, theme_push_pressed_label};
    // The push button's pressed-hover image reuses the pressed fill and label and only adds an
    // outline; toggle buttons have their own fill and label for it. The disabled image is raised
    // and unoutlined whatever the look.
    const image_recipe pressed_hover_recipe =
        look.toggle_mode ? image_recipe{theme_toggle_pressed_hover_fill, false,
                                        theme_toggle_pressed_hover_outline, theme_toggle_pressed_hover_label}
                         : image_recipe{theme_push_pressed_fill, false, theme_push_pressed_hover_outline,
                                        theme_push_pressed_label};
    const image_recipe disabled_recipe{theme_disabled_fill, true, -1, theme_disabled_label};

    draw_image(images.normal, width, height, normal_recipe, look, theme, font);
    draw_image(images.hover, width, height, hover_recipe, look, theme, font);
    draw_image(images.pressed, width, height, pressed_recipe, look, theme, font);
    draw_image(images.pressed_hover, width, height, pressed_hover_recipe, look, theme, font);
    draw_image(images.disabled, width, height, disabled_recipe, look, theme, font);
}
