/*
 * Keeps the scrollback's mouse selection as two drag points, anchor and current, plus copies of
 * them in reading order, start and end. A drag runs start_drag, drag_to and end_drag or drop_drag,
 * with settle called after each step; settle and drop_drag call normalise, which is how start and
 * end follow a drag. text walks the store's rows from start to end, decoding each row's UTF-8
 * bytes into wide characters, and copy_to_clipboard sends that text to both the clipboard and the
 * primary selection.
 */
#include "text/scrollback_selection.h"

#include <algorithm>
#include <climits>

#include "foundation/log.h"
#include "text/velk_text_store.h"
#include "widgets/core/utf8_text.h"
#include "widgets/core/velk_clipboard.h"

void scrollback_selection::start_drag(velk_text_point p) {
    // The old selection is hidden at once and comes back only when settle sees the pointer leave
    // p.
    active_ = false;
    anchor_ = current_ = p;
    dragging_ = true;
}

void scrollback_selection::end_drag(velk_text_point p) {
    current_ = p;
    dragging_ = false;
}

bool scrollback_selection::drop_drag() {
    if (active_)
        normalise();
    dragging_ = false;
    return active_;
}

bool scrollback_selection::settle() {
    // A press and release without movement leaves anchor equal to current, so a plain click
    // selects nothing.
    if (drag_moved())
        active_ = true;
    if (active_)
        normalise();
    return active_;
}

void scrollback_selection::select(velk_text_point from, velk_text_point to) {
    anchor_ = start_ = from;
    current_ = end_ = to;
    active_ = true;
}

void scrollback_selection::clear() {
    active_ = false;
    dragging_ = false;
    // Making anchor equal current keeps drag_moved false, so a later settle cannot bring the
    // cleared selection back.
    anchor_ = current_;
}

void scrollback_selection::reset() {
    active_ = false;
    dragging_ = false;
    anchor_ = current_ = start_ = end_ = velk_text_point();
}

void scrollback_selection::shift_rows(int64_t shift) {
    // All four points move together, so a selection keeps covering the same text; a shift of -3
    // moves row 10 to row 7.
    for (velk_text_point* p : {&anchor_, &current_, &start_, &end_}) p->row += shift;
}

void scrollback_selection::normalise() {
    const velk_text_point& a = anchor_;
    const velk_text_point& b = current_;
    // Equal points count the anchor as first; anchor (5,8) and current (5,2) give start (5,2) and
    // end (5,8).
    bool a_first = a.row < b.row || (a.row == b.row && a.offset <= b.offset);
    start_ = a_first ? a : b;
    end_ = a_first ? b : a;
}

namespace {
// Bytes [from, to_inclusive] of a row, decoded; the end takes in the whole character that starts
// there, and its marks.
void append_decoded(std::wstring& out, const std::string& bytes, int64_t from, int64_t to_inclusive) {
    // An end at or past the row's size takes the rest of the row, a negative end takes nothing,
    // and otherwise cluster_end widens it past the whole character starting there.
    int64_t end = int64_t(bytes.size());
    if (to_inclusive < end)
        end = to_inclusive < 0 ? 0 : int64_t(utf8::cluster_end(bytes, size_t(to_inclusive)));
    for (int64_t i = std::max<int64_t>(from, 0); i < end;) {
        const utf8::decoded d = utf8::decode(bytes, size_t(i));
        utf8::append_wide(out, d.code_point);
        i += d.length;
    }
}
}  // namespace

std::wstring scrollback_selection::text() const {
    std::wstring out;
    if (!active_)
        return out;
    for (int64_t row = start_.row; row <= end_.row; ++row) {
        // Any row outside 0 to last_row makes the whole result empty rather than partial.
        if (row < 0 || row > int64_t(store_.last_row())) {
            log_printf("Error in copy_selection_to_clipboard(), line %d NULL.\n", int(row));
            return std::wstring();
        }
        std::string text = store_.row_text(size_t(row));
        int64_t from = row == start_.row ? start_.offset : 0;
        // INT64_MAX - 1 lies past any row's size, so append_decoded keeps every byte up to the
        // row's end.
        int64_t to = row == end_.row ? end_.offset : INT64_MAX - 1;
        append_decoded(out, text, from, to);
        // The platform's own line end: a CR LF pasted into a terminal or editor here shows its CR.
        if (row < end_.row && store_.row_hard_break(size_t(row)))
            out += L"\n";
    }
    return out;
}

bool scrollback_selection::copy_to_clipboard() const {
    std::wstring selected = text();
    // On X the selection is also the primary selection: a middle click elsewhere pastes it.
    set_primary_selection(selected);
    return set_clipboard_data(selected);
}
