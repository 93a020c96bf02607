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

void paint_status_bar(velk_bitmap& bitmap, const status_bar_text& text, const velk_glyph_set& font) {
    const velk_color white(255, 255, 255), black(0, 0, 0);
    bitmap.Clear(black);
    int name_width = 0, h = 0;
    velk_bitmap::measure_text(font, "Quorvane", &name_width, &h);
    if (!text.has_ship) {
        bitmap.draw_text_transparent(font, "Quorvane", (bitmap.width() - name_width) / 2, h, white);
        return;
    }
    // A line's left text, and its right text against the right edge; in a narrow window the right
    // text moves right of the left one (and is cut at the edge) rather than drawing over it.
    int space = 0, unused = 0;
    velk_bitmap::measure_text(font, " ", &space, &unused);
    auto line = [&](const std::string& left, const std::string& right, int y) {
        int left_width = 0, right_width = 0, height = 0;
        velk_bitmap::measure_text(font, left, &left_width, &height);
        velk_bitmap::measure_text(font, right, &right_width, &height);
        bitmap.draw_text_transparent(font, left, 3, y, white);
        const int right_x = std::max(bitmap.width() - 4 - right_width, 3 + left_width + space);
        bitmap.draw_text_transparent(font, right, right_x, y, white);
    };
    line(text.ship, text.location, 0);
    line(text.state, text.detail, h);
    if (text.has_crew_line)
        line(text.crew, text.room, 2 * h);
}
