/*
 * Computes where the status bar and the display area sit inside the scanner window, paints the
 * window's background and frame, and paints the status bar. The bar shows up to three text pairs
 * (ship and location, state and detail, and an optional crew and room) followed by extra lines.
 * status_bar_rows sizes the bar by testing each pair with status_line_fits. paint_status_bar then
 * either splits a pair over two rows or cuts it with fit_status_line, which shortens texts through
 * cut_to_width's binary search. Every width comes from measuring text in the given glyph set.
 */
#include "displays/scanner_window_paint.h"

#include <algorithm>
#include <vector>

#include "displays/status_bar_text.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_glyph_set.h"

scanner_window_layout compute_scanner_window_layout(int width, int height, int glyph_height,
                                                    int status_rows) {
    scanner_window_layout layout;
    // A one-pixel border on each side leaves W - 2 for the contents.
    layout.status_width = std::max(0, width - 2);
    // At least three rows. Example: glyph height 16 and window height 400 give a 48-high bar,
    // display_y 50 and a display height of 400 - 48 - 3 = 349.
    layout.status_height = std::max(0, std::max(3, status_rows) * glyph_height);
    layout.display_y = layout.status_height + 2;
    layout.display_width = std::max(0, width - 2);
    layout.display_height = std::max(0, height - layout.status_height - 3);
    return layout;
}

void paint_scanner_window(velk_bitmap& bitmap, int status_bar_height, velk_color accent) {
    const int w = bitmap.width(), h = bitmap.height();
    bitmap.Clear(velk_color(0, 0, 0));
    bitmap.DrawFilledCircle(w / 2, h / 2, float(std::min(w, h) / 3), velk_color(0, 0, 255));
    // The divider sits one pixel below the bar, which starts at y = 1.
    bitmap.draw_line(0, status_bar_height + 1, w - 1, status_bar_height + 1, accent);
    bitmap.draw_frame(velk_bitmap::frame_all, accent);
    const velk_color black(0, 0, 0);
    // The four corner pixels are blanked after the frame is drawn over them.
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
    // Binary search over prefix lengths, keeping the invariant that `low` bytes plus dots fit. mid
    // rounds up, so setting low = mid always makes progress.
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

namespace {
int status_line_room(const velk_glyph_set& font, int width) {
    // Subtracts the 3-pixel left margin, the 4-pixel right margin and one space between the two
    // texts.
    return std::max(0, width - 3 - 4 - text_width(font, " "));  // for both texts, with a space between
}

// Holds references into the status_bar_text, so it must not outlive that text.
struct status_line_pair {
    const std::string& left;
    const std::string& right;
};

std::vector<status_line_pair> status_lines(const status_bar_text& text) {
    // The order is fixed: ship and location, state and detail, then crew and room when present.
    std::vector<status_line_pair> lines{{text.ship, text.location}, {text.state, text.detail}};
    if (text.has_crew_line)
        lines.push_back({text.crew, text.room});
    return lines;
}
}  // namespace

bool status_line_fits(const velk_glyph_set& font, const std::string& left, const std::string& right,
                      int width) {
    return text_width(font, left) + text_width(font, right) <= status_line_room(font, width);
}

int status_bar_rows(const status_bar_text& text, const velk_glyph_set& font, int width) {
    const int extra = int(text.extra.size());
    // With no ship, the bar has only the game name's three rows plus the extras.
    if (!text.has_ship)
        return 3 + extra;
    int rows = 0;
    for (const status_line_pair& line : status_lines(text))
        rows += status_line_fits(font, line.left, line.right, width) ? 1 : 2;
    return std::max(3, rows) + extra;
}

status_line_fit fit_status_line(const velk_glyph_set& font, const std::string& left, const std::string& right,
                                int width) {
    const int space = text_width(font, " ");
    const int room = status_line_room(font, width);
    status_line_fit fit{left, right, 0};
    int left_width = text_width(font, left), right_width = text_width(font, right);
    // Example: room 200, left 150, right 100. The right text is cut to max(100, 50) = 100, so it
    // keeps all of its width, and the left is cut to 200 - 100 = 100.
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
    // The right text ends 4 pixels before the edge, but it never starts left of the left text's
    // end plus one space.
    fit.right_x = std::max(width - 4 - right_width, 3 + left_width + space);
    return fit;
}

namespace {

void paint_extra_lines(velk_bitmap& bitmap, const std::vector<status_extra_line>& extra,
                       const velk_glyph_set& font, int first_row, int h) {
    const velk_color white(255, 255, 255), fill(0, 160, 0), empty(40, 40, 40);
    const int width = bitmap.width();
    for (size_t i = 0; i < extra.size(); i++) {
        const status_extra_line& line = extra[i];
        const int y = (first_row + int(i)) * h;
        // Stops at the first extra line that would not fit whole in the bitmap.
        if (y + h > bitmap.height())
            return;
        int text_room = std::max(0, width - 7);
        if (line.gauge) {
            // The bar is at most a third of the width and at most 12 row heights wide.
            const int bar_width = std::min(width / 3, 12 * std::max(h, 1));
            const int bar_x = width - 4 - bar_width;
            // Too small a bar is not drawn, but its numbers and the line's text still are.
            if (bar_width > 4 && h > 4) {
                const int top = y + 2, bottom = y + h - 3, right = bar_x + bar_width - 1;
                bitmap.DrawFilledRectangle(bar_x, top, right, bottom, empty);
                // The fraction is clamped to 0..1 and fills the inner bar_width - 2 pixels,
                // rounded. Example: a 60-wide bar at 0.5 fills 29.
                const int filled = int(double(bar_width - 2) * std::clamp(line.fraction, 0.0, 1.0) + 0.5);
                if (filled > 0)
                    bitmap.DrawFilledRectangle(bar_x + 1, top + 1, bar_x + filled, bottom - 1, fill);
                bitmap.draw_line(bar_x, top, right, top, white);
                bitmap.draw_line(bar_x, bottom, right, bottom, white);
                bitmap.draw_line(bar_x, top, bar_x, bottom, white);
                bitmap.draw_line(right, top, right, bottom, white);
            }
            // The numbers get at most half the space left of the bar, with a 6-pixel gap before
            // it.
            const std::string numbers = cut_to_width(font, line.gauge_text, std::max(0, bar_x - 3 - 6) / 2);
            const int numbers_width = text_width(font, numbers);
            bitmap.draw_text_transparent(font, numbers, bar_x - 6 - numbers_width, y, white);
            // The line's text ends before the numbers, with gaps on both sides.
            text_room = std::max(0, bar_x - 12 - numbers_width - 3);
        }
        bitmap.draw_text_transparent(font, cut_to_width(font, line.text, text_room), 3, y, white);
    }
}

}  // namespace

void paint_status_bar(velk_bitmap& bitmap, const status_bar_text& text, const velk_glyph_set& font,
                      bool split_lines) {
    const velk_color white(255, 255, 255), black(0, 0, 0);
    bitmap.Clear(black);
    int name_width = 0, h = 0;
    // The game name's measured height h serves as the row height throughout.
    velk_bitmap::measure_text(font, "Quorvane", &name_width, &h);
    if (!text.has_ship) {
        // The name is centred horizontally on the second row (y = h).
        bitmap.draw_text_transparent(font, "Quorvane", (bitmap.width() - name_width) / 2, h, white);
        paint_extra_lines(bitmap, text.extra, font, 3, h);
        return;
    }
    // Side by side while the rows the bar has are enough; a line that does not fit takes two rows
    // while there is room for them, and is cut only when there is not.
    const int width = bitmap.width();
    // Rows left for the status lines after the extras, with three assumed when the font height is
    // zero.
    const int rows = (h > 0 ? bitmap.height() / h : 3) - int(text.extra.size());
    const std::vector<status_line_pair> lines = status_lines(text);
    int row = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const status_line_pair& line = lines[i];
        const int rows_after = int(lines.size() - i - 1);
        // Stays on one row when splitting is off, when the texts fit, or when two rows here would
        // leave fewer rows than the remaining lines need. Example: 4 rows and three lines. The
        // first line splits (0 + 2 + 2 = 4), and the second, now at row 2, is cut (2 + 2 + 1 = 5 >
        // 4).
        if (!split_lines || status_line_fits(font, line.left, line.right, width) ||
            row + 2 + rows_after > rows) {
            const status_line_fit fit = fit_status_line(font, line.left, line.right, width);
            bitmap.draw_text_transparent(font, fit.left, 3, row * h, white);
            bitmap.draw_text_transparent(font, fit.right, fit.right_x, row * h, white);
            row++;
            continue;
        }
        // A split line gives each text the full width less both margins.
        const int most = std::max(0, width - 7);
        const std::string left = cut_to_width(font, line.left, most),
                          right = cut_to_width(font, line.right, most);
        bitmap.draw_text_transparent(font, left, 3, row * h, white);
        bitmap.draw_text_transparent(font, right, width - 4 - text_width(font, right), (row + 1) * h, white);
        row += 2;
    }
    // Extra lines start at row 3 or below the last status row, whichever is lower.
    paint_extra_lines(bitmap, text.extra, font, std::max(row, 3), h);
}
