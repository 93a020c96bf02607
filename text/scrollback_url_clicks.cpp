/*
 * Finds the URL under a clicked byte of a scrollback row, behind a process-wide switch, then
 * swallows the rest of that click's mouse events so it starts no selection. url_at reads the row
 * from the store and lets velk_find_url pick the URL's bounds.
 */
#include "text/scrollback_url_clicks.h"

#include <atomic>

#include "foundation/log.h"
#include "text/velk_text_store.h"
#include "text/velk_url_detect.h"

namespace {
std::atomic<bool> hotlinking_on{true};
}  // namespace

void scrollback_url_clicks::set_hotlinking(bool on) {
    hotlinking_on = on;
}

bool scrollback_url_clicks::hotlinking() {
    return hotlinking_on;
}

std::optional<scrollback_url_clicks::hit> scrollback_url_clicks::url_at(const velk_text_store& store,
                                                                        int64_t row, int64_t offset) const {
    const bool row_exists = row >= 0 && row <= int64_t(store.last_row());
    if (!hotlinking_on || !row_exists) {
        // A missing row 0 returns quietly; any other missing row is logged.
        if (!row_exists && row != 0)
            log_printf("Error in url_clicked_on(), null line %d.\n", int(row));
        return std::nullopt;
    }
    std::string text = store.row_text(size_t(row));
    size_t start = 0, end = 0;
    if (offset < 0 || !velk_find_url(text, size_t(offset), &start, &end))
        return std::nullopt;
    // end is inclusive, hence the +1: start 4 and end 10 give a 7-byte URL.
    return hit{text.substr(start, end - start + 1), velk_text_point{row, int64_t(start)},
               velk_text_point{row, int64_t(end)}};
}

bool scrollback_url_clicks::swallows(const velk_mouse_input& in) {
    if (!swallowing_)
        return false;
    // The release ends swallowing, as does any event other than a press arriving without the left
    // button held; that ending event is still swallowed.
    if (in.kind == velk_mouse_input::left_up || (!in.left_held && in.kind != velk_mouse_input::left_down))
        swallowing_ = false;
    return true;
}
