#include "text/velk_textctrl_model.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/log.h"
#include "foundation/tick_timer.h"

namespace {
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

const velk_border_style& shared_default_style() {
    static const velk_border_style style;
    return style;
}
}  // namespace

void velk_textctrl_host::handle_url_click(const std::string&) {
    if (log_level > 1)
        log_printf("velk_textctrl::handle_url_click() - no handler.\n");
}
void velk_textctrl_host::handle_middle_mouse_click() {
    if (log_level > 1)
        log_printf("velk_textctrl::handle_middle_mouse_click() - no handler.\n");
}
void velk_textctrl_host::notify_scroll_lock_change(int following) {
    if (log_level > 1)
        log_printf("velk_textctrl::notify_scroll_lock_change() - state %d, no handler.\n", following);
}

velk_textctrl_model::velk_textctrl_model()
    : flashes_(
          [this] {
              full_redraw_ = true;
              request_refresh();
          },
          [this](std::optional<velk_color> ring) { border_blinked(ring); }) {
    autoscroll_timer_ = tick_timer_create([this](tick_timer*) { autoscroll_tick(); });
    wrap_timer_ = tick_timer_create([this](tick_timer*) { wrap_tick(); });
}

velk_textctrl_model::~velk_textctrl_model() {
    wrap_timer_->destroy();
    autoscroll_timer_->destroy();
}

void velk_textctrl_model::add_text(const char* text) {
    if (text)
        add_text(text, strlen(text));
}

void velk_textctrl_model::add_text(const char* text, size_t length) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    add_text_locked(text, length);
}

void velk_textctrl_model::add_text_locked(const char* text, size_t length) {
    if (!text || length == 0)
        return;
    store_.add_text(text, length);
    follow_new_rows();
}

void velk_textctrl_model::add_text_unwrapped_locked(const char* text, size_t length) {
    if (!text || length == 0)
        return;
    store_.append_text(text, length);
}

void velk_textctrl_model::finish_text_locked() {
    // The store may have laid rows out as they were written (a fixed-pitch font): the view follows
    // them even when nothing is left to wrap here.
    if (store_.layout_behind())
        store_.lay_out_pending();
    follow_new_rows();
}

void velk_textctrl_model::follow_new_rows() {
    if (!frozen_ && !top_anchored_)
        anchor_row_ = last_row();
}

void velk_textctrl_model::set_colors(velk_color text_color, velk_color background) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    set_colors_locked(text_color, background);
}

void velk_textctrl_model::clear_text() {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        store_.clear();
        anchor_row_ = 0;
        selection_.reset();
        full_redraw_ = true;
    }
    update_scrollbar();
}

void velk_textctrl_model::set_font_metrics(const int* char_widths, int line_height) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    memcpy(char_widths_, char_widths, sizeof(char_widths_));
    line_height_ = std::max(1, line_height);
    store_.set_char_widths(char_widths_);
    store_.set_wrap_width(wrap_width());
    layout_width_ = wrap_width();
    relayout_store();
}

int velk_textctrl_model::wrap_width() const {
    // Text is drawn inside the border, and the scroll bar covers the right edge: a row that used the
    // whole client width would lose its last characters under them.
    int edge = 0;
    if (draw_border_) {
        const velk_border_style& s = border_style();
        edge = std::max(0, s.inner_width) + std::max(0, s.outer_width);
    }
    return std::max(0, client_width_ - scrollbar_width_ - 2 * edge);
}

bool velk_textctrl_model::relayout_if_wrap_changed() {
    int width = wrap_width();
    if (width == layout_width_)
        return false;
    store_.set_wrap_width(width);
    layout_width_ = width;
    relayout_store();
    return true;
}

// A long scrollback is wrapped from the newest text backwards: the rows in view and a little more
// now, the rest in slices on the main loop's ticks, or at once where a reader needs it first.
void velk_textctrl_model::relayout_store() {
    store_.relayout_lazily(size_t(visible_rows()) * 3 + 64, eager_relayout_rows_);
    follow_new_rows();
    full_redraw_ = true;
    wrap_rows_in_view();
    if (store_.unwrapped_rows() > 0 && !wrap_timer_->is_running())
        wrap_timer_->start_repeating(1);
}

// Wrapping a piece of the head renumbers every row below it by the piece's error of estimate: the
// rows the view and the selection hold move with it, and the renderer, which tracks rows by number,
// draws anew.
void velk_textctrl_model::wrap_head_piece(uint64_t bytes) {
    const int64_t shift = store_.wrap_head_piece(bytes);
    if (shift == 0)
        return;
    anchor_row_ += shift;
    selection_.shift_rows(shift);
    full_redraw_ = true;
}

void velk_textctrl_model::wrap_rows_in_view() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int64_t rows = visible_rows();
    auto top_row = [&] { return top_anchored_ ? std::max<int64_t>(anchor_row_, 0) : anchor_row_ - rows + 1; };
    const int64_t top = std::max<int64_t>(top_row(), 0);
    const size_t unwrapped = store_.unwrapped_rows();
    if (top < int64_t(unwrapped)) {
        // The view was moved into rows counted by estimate (a thumb drag, Home): it shows the same
        // share of the unwrapped text, from the row that holds it.
        const uint64_t offset = uint64_t(double(store_.unwrapped_end()) * double(top) / double(unwrapped));
        wrap_rows_to_offset(offset);
        const int64_t row = int64_t(store_.row_at_offset(offset));
        anchor_row_ = top_anchored_ ? row : std::min(row + rows - 1, last_row());
    }
    // A view's worth above it too, so that the next page up is ready.
    while (int64_t(store_.unwrapped_rows()) > std::max<int64_t>(top_row() - rows, 0))
        wrap_head_piece(demand_piece_bytes);
    const int64_t lowest = top_anchored_ ? 0 : std::min<int64_t>(rows - 1, last_row());
    anchor_row_ = std::max(anchor_row_, lowest);
}

void velk_textctrl_model::wrap_rows_to_offset(uint64_t offset) {
    while (store_.unwrapped_rows() > 0 && store_.unwrapped_end() > offset) wrap_head_piece(demand_piece_bytes);
}

void velk_textctrl_model::wrap_tick() {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (store_.unwrapped_rows() > 0)
            wrap_head_piece(background_piece_bytes);
        if (store_.unwrapped_rows() == 0)
            wrap_timer_->stop();
    }
    update_scrollbar();
}

void velk_textctrl_model::set_scrollbar_width(int width) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        scrollbar_width_ = std::max(0, width);
        if (!relayout_if_wrap_changed())
            return;
    }
    update_scrollbar();
    request_refresh();
}

void velk_textctrl_model::set_draw_border(bool draw, bool only_when_frozen) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    draw_border_ = draw;
    border_only_when_frozen_ = only_when_frozen;
    relayout_if_wrap_changed();
}

void velk_textctrl_model::set_client_size(int width, int height) {
    bool rewrapped = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        client_width_ = std::max(0, width);
        client_height_ = std::max(0, height);
        rewrapped = relayout_if_wrap_changed();
        full_redraw_ = true;
    }
    // Any size change returns to the newest text (a taller view may need more rows wrapped), unless
    // the owner keeps a frozen view through height changes (its rows keep their numbers then).
    if (!keep_frozen_view_on_resize_ || rewrapped || !frozen_)
        jump_to_bottom();
    wrap_rows_in_view();
    update_scrollbar();
    request_refresh();
}

int velk_textctrl_model::visible_rows() const {
    return std::max(1, client_height_ / line_height_);
}

void velk_textctrl_model::preferred_size(int font_compact, int* width, int* height) const {
    const velk_border_style& s = border_style();
    *width = 1000;
    *height = int(std::min<int64_t>(INT_MAX / 2, int64_t(store_.logical_index() + 1) * line_height_)) +
              2 * (s.inner_width + s.outer_width) + (font_compact ? 1 : 0);
}

void velk_textctrl_model::scroll_by_lines(int64_t delta) {
    int64_t rows = visible_rows();
    int64_t last = last_row();
    int64_t highest = top_anchored_ ? last + 1 - rows : last;
    int64_t lowest = top_anchored_ ? 0 : rows - 1;
    int64_t target = anchor_row_ + delta;
    if (target < lowest)
        target = lowest;
    if (target > highest)
        target = highest;
    if (target == highest) {
        jump_to_bottom();
    } else if (following_) {
        following_ = false;
        frozen_ = true;
        request_refresh();
        host_->notify_scroll_lock_change(0);
    }
    int64_t before = anchor_row_;
    if (top_anchored_) {
        anchor_row_ = std::max<int64_t>(0, std::min(target, last));
    } else {
        anchor_row_ = std::max<int64_t>(0, std::min(target, last + rows));
    }
    if (store_.unwrapped_rows() > 0) {
        // Wrapping renumbers the rows: `before` moves with them, so that only a real move repaints.
        const int64_t moved = anchor_row_ - before;
        wrap_rows_in_view();
        before = anchor_row_ - moved;
    }
    update_scrollbar();
    // Once frozen nothing else repaints: the text must follow the thumb at every step.
    if (anchor_row_ != before)
        request_refresh();
}

void velk_textctrl_model::scroll_up(int n) {
    int half = std::max(1, visible_rows() / 2);
    scroll_by_lines(-int64_t(std::clamp(n, 1, half)));
}

void velk_textctrl_model::scroll_down(int n) {
    int half = std::max(1, visible_rows() / 2);
    scroll_by_lines(std::clamp(n, 1, half));
}

void velk_textctrl_model::page_up() {
    scroll_by_lines(-int64_t(std::max(1, visible_rows() / 2)));
}
void velk_textctrl_model::page_down() {
    scroll_by_lines(std::max(1, visible_rows() / 2));
}

void velk_textctrl_model::freeze_scrollback() {
    if (!following_)
        return;
    following_ = false;
    frozen_ = true;
    request_refresh();
    host_->notify_scroll_lock_change(0);
}

void velk_textctrl_model::jump_to_bottom() {
    if (following_)
        return;
    following_ = true;
    frozen_ = false;
    int64_t last = last_row();
    anchor_row_ = top_anchored_ ? std::max<int64_t>(0, last + 1 - visible_rows()) : last;
    wrap_rows_in_view();
    update_scrollbar();
    request_refresh();
    host_->notify_scroll_lock_change(1);
}

void velk_textctrl_model::set_highlight(uint64_t begin, uint64_t end) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    highlight_ = end > begin;
    highlight_begin_ = begin;
    highlight_end_ = end;
    highlight_generation_ = store_.generation();
    full_redraw_ = true;
    request_refresh();
}

void velk_textctrl_model::clear_highlight() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!highlight_)
        return;
    highlight_ = false;
    full_redraw_ = true;
    request_refresh();
}

velk_text_point velk_textctrl_model::point_at_offset(uint64_t offset) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    size_t row = store_.row_at_offset(offset);
    int64_t bytes = 0;
    store_.for_each_text_span(store_.row_start(row), offset, [&](const char*, size_t n) { bytes += int64_t(n); });
    return velk_text_point{int64_t(row), bytes};
}

bool velk_textctrl_model::highlight_points(velk_text_point* start, velk_text_point* end) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!highlight_active())
        return false;
    *start = point_at_offset(highlight_begin_);
    // The last byte: the end offset may sit after a marker that closes the match.
    velk_text_point after = point_at_offset(highlight_end_);
    if (after.offset > 0 && after.row >= start->row) {
        *end = velk_text_point{after.row, after.offset - 1};
    } else {
        int64_t row = std::max(start->row, after.row - 1);
        *end = velk_text_point{row, int64_t(store_.row_length(size_t(row))) - 1};
    }
    return true;
}

void velk_textctrl_model::show_offset_frozen(uint64_t offset) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    freeze_scrollback();
    wrap_rows_to_offset(offset);
    const int64_t rows = visible_rows();
    const int64_t row = int64_t(store_.row_at_offset(offset));
    const int64_t last = last_row();
    if (top_anchored_) {
        if (row < anchor_row_ || row >= anchor_row_ + rows)
            anchor_row_ = std::clamp<int64_t>(row - rows / 3, 0, std::max<int64_t>(0, last + 1 - rows));
    } else if (row > anchor_row_ || row <= anchor_row_ - rows) {
        // The match a third of the way down the view, with what follows it under it.
        anchor_row_ = std::clamp<int64_t>(row + (rows - 1) * 2 / 3, std::min(rows - 1, last), last);
    }
    update_scrollbar();
    full_redraw_ = true;
    request_refresh();
}

void velk_textctrl_model::set_review_outline(uint64_t begin, uint64_t end, size_t caret) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    outline_ = true;
    outline_caret_ = caret;
    outline_begin_ = begin;
    outline_end_ = std::max(begin, end);
    outline_generation_ = store_.generation();
    wrap_rows_to_offset(begin);
    int64_t first = 0, last = 0;
    if (review_outline_rows(&first, &last) && !(row_in_view(first) && row_in_view(last)))
        show_offset_frozen(begin);
    full_redraw_ = true;
    request_refresh();
}

void velk_textctrl_model::clear_review_outline() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!outline_)
        return;
    outline_ = false;
    full_redraw_ = true;
    request_refresh();
}

bool velk_textctrl_model::review_outline_rows(int64_t* first_row, int64_t* last_row) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!review_outline_active())
        return false;
    *first_row = int64_t(store_.row_at_offset(outline_begin_));
    // An empty line is its one row; otherwise the row of its last byte.
    *last_row = outline_end_ > outline_begin_ ? int64_t(store_.row_at_offset(outline_end_ - 1)) : *first_row;
    return true;
}

bool velk_textctrl_model::row_in_view(int64_t row) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int64_t rows = visible_rows();
    if (top_anchored_)
        return row >= anchor_row_ && row < anchor_row_ + rows;
    return row <= anchor_row_ && row > anchor_row_ - rows;
}

void velk_textctrl_model::update_scrollbar() {
    int64_t rows = visible_rows();
    int64_t last = last_row();
    int64_t range = top_anchored_ ? last + rows + 1 : last;
    int64_t position = top_anchored_ ? anchor_row_ : anchor_row_ - rows;
    auto clip = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); };
    // Set twice, one off first, so that the toolkit always repaints the bar.
    host_->scrollbar_changed(clip(range), int(rows), clip(position - 1));
    host_->scrollbar_changed(clip(range), int(rows), clip(position));
}

void velk_textctrl_model::thumb_moved(int64_t position) {
    int64_t rows = visible_rows();
    int64_t target = top_anchored_ ? position : position + rows;
    scroll_by_lines(target - anchor_row_);
}

velk_text_point velk_textctrl_model::translate_xy_to_line_and_offset(int x, int y) const {
    int64_t row;
    if (top_anchored_) {
        row = std::max<int64_t>(anchor_row_, 0) + floor_div(y, line_height_);
    } else {
        row = anchor_row_ + floor_div(int64_t(y) - (client_height_ - line_height_), line_height_);
    }
    row = std::clamp<int64_t>(row, 0, last_row());
    int64_t target = std::max(x, 0);
    int64_t sum = 0, offset = 0;
    bool found = false;
    store_.for_each_run(size_t(row), [&](const char* p, size_t n, uint32_t) {
        if (found)
            return;
        // Offsets count bytes, but only ever land on the first byte of a character.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n;) {
            int length = 1;
            sum += store_.char_width(bytes + i, n - i, &length);
            if (sum >= target) {
                found = true;
                return;
            }
            i += size_t(length);
            offset += length;
        }
    });
    return velk_text_point{row, offset};
}

// A press on a URL opens it and selects it (so that it is on the clipboard too); the rest of the
// click then starts no selection of its own.
bool velk_textctrl_model::url_clicked_on(int64_t row, int64_t offset) {
    const std::optional<scrollback_url_clicks::hit> hit = url_clicks_.url_at(store_, row, offset);
    if (!hit)
        return false;
    host_->handle_url_click(hit->url);
    selection_.select(hit->start, hit->end);
    selection_.copy_to_clipboard();
    request_refresh();
    url_clicks_.swallow_rest_of_click();
    return true;
}

velk_text_point velk_textctrl_model::top_left_point() const {
    return translate_xy_to_line_and_offset(0, 0);
}

velk_text_point velk_textctrl_model::point_below_last_visible_row() const {
    int64_t row = top_anchored_ ? std::min(last_row(), std::max<int64_t>(anchor_row_, 0) + visible_rows() - 1)
                                : std::clamp<int64_t>(anchor_row_, 0, last_row());
    return velk_text_point{row, int64_t(store_.row_length(size_t(row)))};
}

void velk_textctrl_model::start_autoscroll() {
    if (!autoscroll_timer_->is_running())
        autoscroll_timer_->start_repeating(60);
}

void velk_textctrl_model::mouse_event(const velk_mouse_input& in) {
    if (url_clicks_.swallows(in))
        return;
    if (in.kind == velk_mouse_input::move && !in.left_held && !in.middle_held && !in.right_held)
        return;
    if (button_event(in))
        return;
    if (in.kind == velk_mouse_input::left_down) {
        if (left_press(in))
            return;
    } else if (in.kind == velk_mouse_input::move && selection_.dragging()) {
        drag_pointer(in);
    } else if (in.kind == velk_mouse_input::left_up && selection_.dragging()) {
        left_release(in);
    }
    show_selection_changes();
}

// The wheel scrolls, the right button returns to the newest text, the middle one goes to the host.
// True when the event was one of these.
bool velk_textctrl_model::button_event(const velk_mouse_input& in) {
    if (in.kind == velk_mouse_input::wheel) {
        if (in.wheel_notches > 0)
            scroll_up(3);
        if (in.wheel_notches < 0)
            scroll_down(3);
        return true;
    }
    if (in.right_held || in.kind == velk_mouse_input::right_down) {
        if (log_level > 1)
            log_printf("mouse right button down\n");
        jump_to_bottom();
        return true;
    }
    if (in.kind == velk_mouse_input::middle_down || in.kind == velk_mouse_input::middle_dclick) {
        host_->handle_middle_mouse_click();
        return true;
    }
    return false;
}

// True when the press opened a URL (and the click is over for the selection).
bool velk_textctrl_model::left_press(const velk_mouse_input& in) {
    velk_text_point p = translate_xy_to_line_and_offset(in.x, in.y);
    if (url_clicked_on(p.row, p.offset))
        return true;
    selection_.start_drag(p);
    host_->capture_mouse();
    request_refresh();
    return false;
}

// Above or below the window the view scrolls, the faster the farther away the pointer is.
void velk_textctrl_model::drag_pointer(const velk_mouse_input& in) {
    int h = std::max(1, client_height_);
    if (in.y < 0) {
        autoscroll_speed_ = int(int64_t(in.y) * line_height_ * 2 / h);
        selection_.drag_to(top_left_point());
        start_autoscroll();
    } else if (in.y >= client_height_) {
        autoscroll_speed_ = int(int64_t(in.y - client_height_) * line_height_ * 2 / h);
        selection_.drag_to(point_below_last_visible_row());
        start_autoscroll();
    } else {
        autoscroll_speed_ = 0;
        selection_.drag_to(translate_xy_to_line_and_offset(in.x, in.y));
        if (selection_.drag_moved())
            freeze_scrollback();
    }
}

void velk_textctrl_model::left_release(const velk_mouse_input& in) {
    selection_.end_drag(translate_xy_to_line_and_offset(in.x, in.y));
    autoscroll_speed_ = 0;
    host_->release_mouse();
}

void velk_textctrl_model::show_selection_changes() {
    if (!selection_.settle())
        return;
    selection_.copy_to_clipboard();
    request_refresh();
}

void velk_textctrl_model::autoscroll_tick() {
    if (autoscroll_speed_ == 0 || !selection_.dragging()) {
        autoscroll_timer_->stop();
        return;
    }
    scroll_by_lines(autoscroll_speed_);
    selection_.drag_to(autoscroll_speed_ < 0 ? top_left_point() : point_below_last_visible_row());
    show_selection_changes();
}

void velk_textctrl_model::mouse_capture_lost() {
    if (log_level > 1)
        log_printf("velk_textctrl::mouse_capture_lost_handler()\n");
    if (selection_.drop_drag())
        selection_.copy_to_clipboard();
    autoscroll_speed_ = 0;
}

void velk_textctrl_model::clear_selection() {
    selection_.clear();
    request_refresh();
}

const velk_border_style& velk_textctrl_model::border_style() const {
    return own_style_ ? *own_style_ : shared_default_style();
}

int velk_textctrl_model::border_thickness() const {
    if (!draw_border_)
        return 0;
    const velk_border_style& s = border_style();
    return std::min(std::max(0, s.inner_width) + std::max(0, s.outer_width), client_height_ / 2);
}

// A step of the border's blink shows the ring as the border's own style; its end takes that away.
void velk_textctrl_model::border_blinked(std::optional<velk_color> ring) {
    if (ring) {
        velk_border_style style;
        style.inner_width = 2;
        style.inner_color = style.inner_color_frozen = *ring;
        style.outer_width = 0;
        style.outer_color = style.outer_color_frozen = velk_color(0, 0, 0);
        own_style_ = style;
    } else {
        own_style_.reset();
    }
    request_refresh();
}
