/*
 * Decides when the split opens and closes, and converts between pane rows and pixels, with the
 * rows kept between min_rows and max_rows.
 */
#include "app/split_view_state.h"

#include <algorithm>

bool split_view_state::update(bool enabled, const main_view& view) {
    bool wanted = open_;
    if (!enabled || view.following) {
        wanted = false;
    } else if (!open_ && !view.at_newest && !view.selecting) {
        wanted = true;
    }
    if (wanted == open_)
        return false;
    open_ = wanted;
    return true;
}

void split_view_state::set_rows(int rows) {
    rows_ = std::clamp(rows, min_rows, max_rows);
}

int split_view_state::pane_height(int line_height, int border) const {
    return rows_ * std::max(1, line_height) + 2 * std::max(0, border) + 1;
}

void split_view_state::drag_to(int pane_top, int pane_bottom, int line_height, int border) {
    // For example, a top of 100, a bottom of 200, a 1-pixel border and a 16-pixel line give 97 /
    // 16 = 6 rows.
    const int inside = pane_bottom - pane_top - 2 * std::max(0, border) - 1;
    set_rows(inside / std::max(1, line_height));
}
