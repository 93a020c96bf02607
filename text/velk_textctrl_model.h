// Everything the scrollback window knows, without the toolkit: the text store, the view onto it
// (anchor row, following or frozen), scrolling, hit-testing, the lazy relayout after a width change
// and the border style, with the parts it holds: the mouse selection with its clipboard text
// (scrollback_selection), URL clicks (scrollback_url_clicks) and the colour flashes
// (scrollback_flashes). velk_textctrl (text/wx/) forwards toolkit events here and paints what the
// model says; tests drive the model directly.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "text/scrollback_flashes.h"
#include "text/scrollback_selection.h"
#include "text/scrollback_url_clicks.h"
#include "text/velk_mouse_input.h"
#include "text/velk_text_store.h"
#include "widgets/core/velk_color.h"

class tick_timer;

struct velk_border_style {
    int inner_width = 1;
    velk_color inner_color{128, 128, 128};
    velk_color inner_color_frozen{192, 0, 0};
    int outer_width = 1;
    velk_color outer_color{255, 255, 255};
    velk_color outer_color_frozen{255, 0, 0};
};

// What the model asks of the window that shows it. Every operation has a harmless default so that
// a model can live without a window (tests, benchmarks).
class velk_textctrl_host {
  public:
    virtual ~velk_textctrl_host() = default;
    virtual void request_refresh() {}
    virtual void scrollbar_changed(int range, int thumb, int position) {}
    virtual void capture_mouse() {}
    virtual void release_mouse() {}
    // The virtual operations of the text control, in slot order.
    virtual void handle_url_click(const std::string& url);
    virtual void handle_middle_mouse_click();
    virtual void notify_scroll_lock_change(int following);
};

class velk_textctrl_model {
  public:
    velk_textctrl_model();
    ~velk_textctrl_model();
    velk_textctrl_model(const velk_textctrl_model&) = delete;
    velk_textctrl_model& operator=(const velk_textctrl_model&) = delete;

    void set_host(velk_textctrl_host* host) { host_ = host ? host : &no_host_; }

    // Text operations (each takes the mutex).
    void add_text(const char* text);
    void add_text(const char* text, size_t length);
    void set_colors(velk_color text_color, velk_color background);
    void clear_text();
    // The same for a caller that already holds mutex() (a display parsing a whole packet).
    void add_text_locked(const char* text, size_t length);
    // A packet's worth of runs: added unwrapped, then wrapped at once by finish_text_locked(),
    // which must come before anything reads rows or the view.
    void add_text_unwrapped_locked(const char* text, size_t length);
    // Text of bytes 32-126 only, except that the last may be a newline.
    void add_plain_text_unwrapped_locked(const char* text, size_t length) {
        if (text && length > 0)
            store_.append_plain_text(text, length);
    }
    void finish_text_locked();
    // The store itself, for a display that writes a packet's plain runs and colours straight into
    // it (what the two calls above would add); finish_text_locked() after, as for them.
    velk_text_store& store_for_text_locked() { return store_; }
    // Rows keep the colours they were written in, and the renderer paints everything anew when the
    // background changes: a colour change (every few words of game text) forces no full redraw.
    void set_colors_locked(velk_color text_color, velk_color background) {
        text_color_ = text_color;
        store_.set_color(text_color.to_rgb());
        flashes_.set_default_background(background);
    }

    // Geometry. Font metrics: 256 advance widths and the line height; the client size is the
    // window's. Both relayout when the wrap width changes.
    void set_font_metrics(const int* char_widths, int line_height);
    void set_client_size(int width, int height);
    // The width the scroll bar covers at the right edge (0 while it is hidden). Rows wrap at the
    // width left of it, inside the border.
    void set_scrollbar_width(int width);
    int wrap_width() const;
    int client_width() const { return client_width_; }
    int client_height() const { return client_height_; }
    int line_height() const { return line_height_; }
    int visible_rows() const;
    // Scrollbacks of more rows than this are wrapped lazily after a width change (tests lower it).
    void set_eager_relayout_rows(size_t rows) { eager_relayout_rows_ = rows; }
    // Rows at the top still counted by estimate (wrapped on the following ticks or when needed).
    size_t unwrapped_rows() const { return store_.unwrapped_rows(); }
    void preferred_size(int font_compact, int* width, int* height) const;

    // Scrolling and scroll-back lock.
    void scroll_by_lines(int64_t delta);
    void scroll_up(int n);
    void scroll_down(int n);
    void page_up();
    void page_down();
    void freeze_scrollback();
    void jump_to_bottom();
    void thumb_moved(int64_t position);
    void update_scrollbar();
    int get_scroll_lock_state() const { return following_ ? 1 : 0; }
    // A split view resizes the frozen text as it opens and closes: a size change that keeps the wrap
    // width then leaves the view where it is instead of returning to the newest text.
    void set_keep_frozen_view_on_resize(bool keep) { keep_frozen_view_on_resize_ = keep; }
    bool following() const { return following_; }
    bool frozen() const { return frozen_; }
    int64_t anchor_row() const { return anchor_row_; }
    int64_t last_row() const { return int64_t(store_.last_row()); }
    bool top_anchored() const { return top_anchored_; }
    void set_top_anchored(bool flag) { top_anchored_ = flag; }

    // Mouse and selection.
    velk_text_point translate_xy_to_line_and_offset(int x, int y) const;
    void mouse_event(const velk_mouse_input& in);
    void mouse_capture_lost();
    // Rows per autoscroll step while a drag is outside the window (negative: upwards).
    int autoscroll_speed() const { return autoscroll_speed_; }
    const scrollback_selection& selection() const { return selection_; }
    // The selection as the shell and the fuzzers ask for it.
    bool selection_active() const { return selection_.active(); }
    std::wstring selection_text() const { return selection_.text(); }
    void clear_selection();

    // Found text shown highlighted (scrollback search), as arena offsets [begin, end) of the store;
    // a clear voids it.
    void set_highlight(uint64_t begin, uint64_t end);
    void clear_highlight();
    bool highlight_active() const { return highlight_ && highlight_generation_ == store_.generation(); }
    // Where the highlight lies in the current rows (the end offset inclusive); false when none.
    bool highlight_points(velk_text_point* start, velk_text_point* end) const;
    // The row and byte offset in it of an arena offset.
    velk_text_point point_at_offset(uint64_t offset) const;
    // Freezes the view and scrolls it, when needed, so that the row holding `offset` is in view.
    void show_offset_frozen(uint64_t offset);

    // The line the keyboard's review cursor reads, outlined, as arena offsets [begin, end) of the
    // store; a clear voids it. Brought into view (freezing the text only when it has to scroll).
    // `caret` is the review cursor's byte offset in the line's text (a screen reader's caret).
    void set_review_outline(uint64_t begin, uint64_t end, size_t caret = 0);
    void clear_review_outline();
    bool review_outline_active() const { return outline_ && outline_generation_ == store_.generation(); }
    uint64_t review_outline_begin() const { return outline_begin_; }
    size_t review_caret() const { return outline_caret_; }
    // The rows the outlined line covers; false when none.
    bool review_outline_rows(int64_t* first_row, int64_t* last_row) const;
    // Whether the row is in view now.
    bool row_in_view(int64_t row) const;

    // Border.
    void set_border_style(const velk_border_style& style) {
        own_style_ = style;
        request_refresh();
    }
    void clear_border_style() {
        own_style_.reset();
        request_refresh();
    }
    const velk_border_style& border_style() const;
    bool has_own_border_style() const { return own_style_.has_value(); }
    // Also decides the wrap width: rows stay inside the border.
    void set_draw_border(bool draw, bool only_when_frozen);
    bool draw_border() const { return draw_border_; }
    bool border_only_when_frozen() const { return border_only_when_frozen_; }
    int border_thickness() const;  // what the paint leaves free at the edges
    bool border_visible() const { return draw_border_ && (!border_only_when_frozen_ || frozen_); }
    // Columns [left, right] of the top border left black, where a tab button above joins the text
    // (a channel tab). left > right: none.
    void set_top_border_gap(int left, int right) {
        gap_left_ = left;
        gap_right_ = right;
        request_refresh();
    }
    int top_border_gap_left() const { return gap_left_; }
    int top_border_gap_right() const { return gap_right_; }

    velk_color text_color() const { return text_color_; }
    // The background the text sits on now: a colour flash changes it for a while.
    velk_color background() const { return flashes_.background(); }
    // The background's timed colour effects and the border's blink.
    scrollback_flashes& flashes() { return flashes_; }

    // Painting support.
    bool take_full_redraw() {
        bool f = full_redraw_;
        full_redraw_ = false;
        return f;
    }
    void request_full_redraw() { full_redraw_ = true; }
    // Recursive: a display holds it across a whole packet, and the text calls inside take it again.
    std::recursive_mutex& mutex() const { return mutex_; }
    const velk_text_store& store() const { return store_; }

    static void set_url_hotlinking(bool on) { scrollback_url_clicks::set_hotlinking(on); }

  private:
    void request_refresh() { host_->request_refresh(); }
    void follow_new_rows();
    bool button_event(const velk_mouse_input& in);
    bool left_press(const velk_mouse_input& in);
    void drag_pointer(const velk_mouse_input& in);
    void left_release(const velk_mouse_input& in);
    void show_selection_changes();
    bool url_clicked_on(int64_t row, int64_t offset);
    velk_text_point point_below_last_visible_row() const;
    velk_text_point top_left_point() const;
    void start_autoscroll();
    void autoscroll_tick();
    void border_blinked(std::optional<velk_color> ring);
    bool relayout_if_wrap_changed();
    void relayout_store();
    void wrap_head_piece(uint64_t bytes);
    void wrap_rows_in_view();
    void wrap_rows_to_offset(uint64_t offset);
    void wrap_tick();

    // Text wrapped per piece where a reader needs it now, and per tick in the background (a few
    // milliseconds).
    static constexpr uint64_t demand_piece_bytes = 256 * 1024;
    static constexpr uint64_t background_piece_bytes = 2 * 1024 * 1024;

    mutable std::recursive_mutex mutex_;
    velk_text_store store_;
    velk_textctrl_host no_host_;
    velk_textctrl_host* host_ = &no_host_;

    int char_widths_[256] = {};
    int line_height_ = 1;
    int client_width_ = 0;
    int client_height_ = 0;
    int scrollbar_width_ = 0;
    int layout_width_ = -1;
    size_t eager_relayout_rows_ = 65536;

    int64_t anchor_row_ = 0;
    bool top_anchored_ = false;
    bool following_ = true;
    bool frozen_ = false;
    bool keep_frozen_view_on_resize_ = false;

    velk_color text_color_{255, 255, 255};
    bool full_redraw_ = true;

    scrollback_selection selection_{store_};
    scrollback_url_clicks url_clicks_;
    int autoscroll_speed_ = 0;

    bool draw_border_ = false;
    bool border_only_when_frozen_ = false;
    std::optional<velk_border_style> own_style_;
    int gap_left_ = 0;
    int gap_right_ = -1;

    bool highlight_ = false;
    uint64_t highlight_begin_ = 0, highlight_end_ = 0, highlight_generation_ = 0;
    bool outline_ = false;
    uint64_t outline_begin_ = 0, outline_end_ = 0, outline_generation_ = 0;
    size_t outline_caret_ = 0;

    scrollback_flashes flashes_;
    tick_timer* autoscroll_timer_ = nullptr;
    tick_timer* wrap_timer_ = nullptr;
};
