#include "displays/scanner_window_paint.h"

#include <algorithm>

#include "displays/status_bar_text.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_glyph_set.h"

scanner_window_layout compute_scanner_window_layout(int width, int height, int glyph_height) {
    scanner_window_layout layout;
    layout.status_width = std::max(0, width - 2);
    layout.status_height = std::max(0, 3 * glyph_height);
    layout.display_y = layout.status_height + 2;
    layout.display_width = std::max(0, width - 2);
    layout.display_height = std::max(0, height - layout.status_height - 3);
    return layout;
}

void paint_scanner_window(velk_bitmap& bitmap, int status_bar_height, velk_color accent) {
    const int w = bitmap.width(), h = bitmap.height();
    bitmap.Clear(velk_color(0, 0, 0));
    bitmap.DrawFilledCircle(w / 2, h / 2, float(std::min(w, h) / 3), velk_color(0, 0, 255));
    bitmap.draw_line(0, status_bar_height + 1, w - 1, status_bar_height + 1, accent);
    bitmap.draw_frame(velk_bitmap::frame_all, accent);
    const velk_color black(0, 0, 0);
    bitmap.set_pixel(0, 0, black);
    bitmap.set_pixel(w - 1, 0, black);
    bitmap.set_pixel(0, h - 1, black);
    bitmap.set_pixel(w - 1, h - 1, black);
}

namespace {

int text_width(const velk_glyph_set& font, const std::string& text) {
    int width = 0, height = 0;
    velk_bitmap::measure_text(font, text, &width, &height);
    return width;
}

// The longest start of `text` that, followed by "...", is at most `most` pixels wide; cut before a
// UTF-8 continuation byte never. Empty when not even "..." fits.
std::string cut_to_width(const velk_glyph_set& font, const std::string& text, int most) {
    if (text_width(font, text) <= most)
        return text;
    const std::string dots = "...";
    if (text_width(font, dots) > most)
        return {};
    size_t low = 0, high = text.size();  // the start of `low` bytes fits
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (text_width(font, text.substr(0, mid) + dots) <= most)
            low = mid;
        else
            high = mid - 1;
    }
    while (low > 0 && (static_cast<unsigned char>(text[low]) & 0xC0) == 0x80) low--;
    return text.substr(0, low) + dots;
}

}  // namespace

status_line_fit fit_status_line(const velk_glyph_set& font, const std::string& left, const std::string& right,
                                int width) {
    const int space = text_width(font, " ");
    const int room = std::max(0, width - 3 - 4 - space);  // for both texts, with a space between
    status_line_fit fit{left, right, 0};
    int left_width = text_width(font, left), right_width = text_width(font, right);
    if (left_width + right_width > room) {
        // Each keeps what it needs up to half the room; the longer one is cut to what is left.
        const int half = room / 2;
        if (left_width > right_width) {
            fit.right = cut_to_width(font, right, std::max(half, room - left_width));
            right_width = text_width(font, fit.right);
            fit.left = cut_to_width(font, left, room - right_width);
            left_width = text_width(font, fit.left);
        } else {
            fit.left = cut_to_width(font, left, std::max(half, room - right_width));
            left_width = text_width(font, fit.left);
            fit.right = cut_to_width(font, right, room - left_width);
            right_width = text_width(font, fit.right);
        }
    }
    fit.right_x = std::max(width - 4 - right_width, 3 + left_width + space);
    return fit;
}

void paint_status_bar(velk_bitmap& bitmap, const status_bar_text& text, const velk_glyph_set& font) {
    const velk_color white(255, 255, 255), black(0, 0, 0);
    bitmap.Clear(black);
    int name_width = 0, h = 0;
    velk_bitmap::measure_text(font, "Quorvane", &name_width, &h);
    if (!text.has_ship) {
        bitmap.draw_text_transparent(font, "Quorvane", (bitmap.width() - name_width) / 2, h, white);
        return;
    }
    auto line = [&](const std::string& left, const std::string& right, int y) {
        const status_line_fit fit = fit_status_line(font, left, right, bitmap.width());
        bitmap.draw_text_transparent(font, fit.left, 3, y, white);
        bitmap.draw_text_transparent(font, fit.right, fit.right_x, y, white);
    };
    line(text.ship, text.location, 0);
    line(text.state, text.detail, h);
    if (text.has_crew_line)
        line(text.crew, text.room, 2 * h);
}
