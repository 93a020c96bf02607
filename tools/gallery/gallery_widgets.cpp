/*
 * Builds the gallery's sample windows, each drawing itself into a velk_bitmap. A gallery_button
 * keeps its own theme index and a fixed state. Its constructor fills the button model and the
 * label, then calls rebuild_images, which renders the images at the current client size. The
 * label, background and primitives boards draw directly in draw. Label and primitives use the
 * button or text font, and backgrounds fall back to the current theme when their index has no
 * theme.
 */
#include "tools/gallery/gallery_widgets.h"

#include <cmath>

#include "widgets/core/velk_button_images.h"
#include "widgets/wx/velk_font.h"

gallery_button::gallery_button(wxWindow* parent, int theme_index, int state, bool hovering, bool toggle,
                               bool normal_colors)
    : velk_button(parent, wxID_ANY), theme_index_(theme_index) {
    model_.toggle_mode = toggle;
    normal_colors_ = normal_colors;
    // state indexes this table directly, so it must be 0, 1 or 2.
    const char* names[] = {"Normal", "Pressed", "Disabled"};
    std::string label = names[state];
    if (hovering) {
        label += "+hover";
    }
    // Alt and Toggle replace the state name rather than adding to it. Example: state 1 with
    // hovering gives "Pressed+hover", but with toggle set it becomes "Toggle+hover" whatever the
    // state or colours.
    if (!normal_colors) {
        label = "Alt" + std::string(hovering ? "+hover" : "");
    }
    if (toggle) {
        label = "Toggle" + std::string(hovering ? "+hover" : "");
    }
    label_ = label;
    model_.state = state;
    model_.hovering = hovering;
    rebuild_images();
}

void gallery_button::rebuild_images() {
    // An index with no theme falls back to the current button theme, so the button still draws.
    const velk_button_theme* theme = find_button_theme(theme_index_);
    if (!theme) {
        theme = &get_button_theme();
    }
    // Images are built at the present client size, so the images match the window only as long as
    // rebuild_images runs again after a resize.
    const wxSize client = GetClientSize();
    velk_button_look look;
    look.label = label_;
    look.alignment = alignment_;
    look.normal_colors = normal_colors_;
    look.toggle_mode = model_.toggle_mode;
    velk_build_button_images(images_, client.GetWidth(), client.GetHeight(), look, *theme,
                             *get_button_font());
    // Both hover flags are set after every rebuild, so the model treats the hovering states fixed
    // in the constructor as drawable.
    model_.has_hover_image = true;
    model_.has_pressed_hover_image = true;
    Refresh(false);
}

gallery_label::gallery_label(wxWindow* parent, const std::string& text, velk_color color)
    : velk_embedded_window(parent, wxID_ANY, "gallery label"), text_(text), color_(color) {}

void gallery_label::draw(velk_bitmap& bitmap) {
    bitmap.Clear(velk_color(0, 0, 0));
    int w = 0, h = 0;
    get_button_font()->text_extent(text_, &w, &h);
    // Centres the text vertically and clamps at the top. Example: a 20-pixel bitmap with 12-pixel
    // text gives y = 4, while text taller than the bitmap starts at 0.
    bitmap.draw_text_transparent(*get_button_font(), text_, 2, std::max(0, (bitmap.height() - h) / 2),
                                 color_);
}

gallery_background::gallery_background(wxWindow* parent, int theme_index, int style,
                                       const std::string& caption)
    : velk_embedded_window(parent, wxID_ANY, "gallery background"),
      theme_index_(theme_index),
      style_(style),
      caption_(caption) {}

void gallery_background::draw(velk_bitmap& bitmap) {
    // As with buttons, an unknown index draws the current background theme instead.
    const velk_background_theme* theme = find_background_theme(theme_index_);
    draw_background(bitmap, theme ? *theme : get_background_theme(), style_);
    bitmap.draw_text(*get_button_font(), caption_, 4, 4, velk_color(255, 255, 255), velk_color(0, 0, 0));
}

gallery_primitives::gallery_primitives(wxWindow* parent)
    : velk_embedded_window(parent, wxID_ANY, "gallery primitives") {}

void gallery_primitives::draw(velk_bitmap& bitmap) {
    const velk_color white(255, 255, 255), black(0, 0, 0);
    bitmap.Clear(black);
    bitmap.DrawGradientRectangle(4, 4, 120, 60, velk_color(255, 0, 0), velk_color(0, 255, 0),
                                 velk_color(0, 0, 255), velk_color(255, 255, 255));
    for (int i = 0; i < 5; ++i) {
        // Radii 0, 2, 4, 6 and 8 step 22 pixels apart from x = 140. The second row is shifted by
        // half a pixel in position and radius, to show sub-pixel circles beside whole-pixel ones.
        bitmap.DrawFilledCircle(140 + i * 22, 20, float(i * 2), velk_color(255, 200, 0));
        bitmap.DrawFilledCircle(140.5f + float(i) * 22.0f, 48.5f, float(i) * 2.0f + 0.5f,
                                velk_color(0, 200, 255));
    }
    for (int a = 0; a < 24; ++a) {
        // Twenty-four spokes 15 degrees apart (pi / 12) of length 28 around (300, 34). The red
        // rises from 80 to 241 and the green falls from 255 to 71, so neither channel leaves
        // 0..255.
        const double angle = a * 3.14159265 / 12.0;
        bitmap.draw_line(300, 34, 300 + int(28 * std::cos(angle)), 34 + int(28 * std::sin(angle)),
                         velk_color(80 + a * 7, 255 - a * 8, 128));
    }
    // Additive sparks: overlapping max_pixel clouds.
    for (int i = 0; i < 400; ++i) {
        // The moduli keep every spark within x 340..399 and y 6..61, so the 400 points land on
        // repeated pixels where max_pixel overlaps them.
        const int x = 340 + (i * 37) % 60, y = 6 + (i * 53) % 56;
        bitmap.max_pixel(x, y, velk_color((i * 5) % 256, 80, 255 - (i * 3) % 256));
    }
    // Three 70-pixel tiles at x 4, 84 and 164 leave 10-pixel gaps: full frame, outline, and
    // left-plus-top frame.
    velk_bitmap framed(70, 30);
    framed.Clear(velk_color(0, 0, 64));
    framed.draw_frame(velk_bitmap::frame_all);
    bitmap.DrawBitmapIgnoreAlpha(framed, 4, 70);
    velk_bitmap outlined(70, 30);
    outlined.Clear(velk_color(40, 0, 0));
    outlined.draw_outline(velk_color(255, 128, 0));
    bitmap.DrawBitmapIgnoreAlpha(outlined, 84, 70);
    velk_bitmap left_only(70, 30);
    left_only.Clear(velk_color(0, 40, 0));
    left_only.draw_frame(velk_bitmap::frame_left | velk_bitmap::frame_top);
    bitmap.DrawBitmapIgnoreAlpha(left_only, 164, 70);
    bitmap.draw_text(*get_text_font(), "Opaque text: The quick brown fox 0123456789", 4, 102,
                     velk_color(255, 255, 85), velk_color(0, 0, 136));
    bitmap.DrawGradientRectangle(244, 70, 470, 100, velk_color(0, 0, 0), velk_color(0, 96, 160),
                                 velk_color(96, 0, 0), velk_color(160, 160, 0));
    bitmap.draw_text_transparent(*get_text_font(), "Transparent text on a gradient", 250, 78, white);
    // The last frame goes around the whole board, over everything drawn before it.
    bitmap.draw_frame(velk_bitmap::frame_all, velk_color(96, 96, 96));
}
