/*
 * A scrollback display window that forwards size, font, mouse, scroll bar and key events to
 * model_, which holds the text and scroll state and calls back into this window as its host.
 * renderer_ paints the model into the bitmap, and renderer_ is invalidated whenever the size or
 * font changes. Repaints for incoming text are paced by new_text_pacer_ and a one-shot timer
 * instead of happening at every change. The accessible text is exposed to screen readers and
 * refreshed at each paint.
 */
#include "text/wx/velk_textctrl.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "widgets/wx/main_focus.h"
#include "widgets/wx/velk_accessible.h"
#include "widgets/wx/velk_font.h"

velk_textctrl::velk_textctrl(wxWindow* parent, wxWindowID id, const wxString& name, const wxPoint& position,
                             const wxSize& size)
    : velk_embedded_window(parent, id, name, position, size, wxWANTS_CHARS) {
    // The host is set before the font and size calls below, which go through the model.
    model_.set_host(this);
    scroll_bar_ = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL,
                                  wxDefaultValidator, "scrollBar");
    scroll_bar_->Bind(wxEVT_SCROLL_TOP, &velk_textctrl::on_scroll, this);
    scroll_bar_->Bind(wxEVT_SCROLL_BOTTOM, &velk_textctrl::on_scroll, this);
    scroll_bar_->Bind(wxEVT_SCROLL_LINEUP, &velk_textctrl::on_scroll, this);
    scroll_bar_->Bind(wxEVT_SCROLL_LINEDOWN, &velk_textctrl::on_scroll, this);
    scroll_bar_->Bind(wxEVT_SCROLL_PAGEUP, &velk_textctrl::on_scroll, this);
    scroll_bar_->Bind(wxEVT_SCROLL_PAGEDOWN, &velk_textctrl::on_scroll, this);
    scroll_bar_->Bind(wxEVT_SCROLL_THUMBTRACK, &velk_textctrl::on_scroll, this);
    scroll_bar_->Bind(wxEVT_SCROLL_THUMBRELEASE, &velk_textctrl::on_scroll, this);
    Bind(wxEVT_LEFT_DOWN, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_LEFT_UP, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_LEFT_DCLICK, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_MIDDLE_DCLICK, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_RIGHT_DOWN, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_RIGHT_UP, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_MOTION, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_MOUSEWHEEL, &velk_textctrl::on_mouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &velk_textctrl::on_capture_lost, this);
    Bind(wxEVT_KEY_DOWN, &velk_textctrl::on_key, this);
    new_text_timer_.SetOwner(this);
    Bind(wxEVT_TIMER, &velk_textctrl::on_new_text_timer, this, new_text_timer_.GetId());
    text_font_changed();
    size_changed(true);
    set_accessible(velk_accessible_role::text_region, std::string(name.utf8_str()));
    velk_expose_accessible_text(*this, &accessible_.text());
}

// A wait of 0 repaints at once. Otherwise a one-shot timer is started, unless one is already
// running, so a burst of text shares a single repaint.
void velk_textctrl::refresh_for_new_text() {
    const int64_t wait_ms = new_text_pacer_.changed(int64_t(get_time_ms()));
    if (wait_ms == 0)
        refresh();
    else if (!new_text_timer_.IsRunning())
        new_text_timer_.StartOnce(int(wait_ms));
}

// The repaint happens only if the pacer says it is due at the time the timer fires.
void velk_textctrl::on_new_text_timer(wxTimerEvent&) {
    if (new_text_pacer_.due(int64_t(get_time_ms())))
        refresh();
}

// The accessible text is withdrawn and the model detached from this host before the window goes,
// after any mouse capture is released.
velk_textctrl::~velk_textctrl() {
    velk_expose_accessible_text(*this, nullptr);
    if (HasCapture())
        ReleaseMouse();
    model_.set_host(nullptr);
}

int velk_textctrl::scrollbar_width() const {
    // The width is at least 1 when a scroll bar exists, and 0 when there is none.
    return scroll_bar_ ? std::max(1, scroll_bar_->GetBestSize().GetWidth()) : 0;
}

void velk_textctrl::set_scrollbar_shown(bool shown) {
    if (shown == scrollbar_shown_)
        return;
    scrollbar_shown_ = shown;
    size_changed(false);
}

bool velk_textctrl::scrollbar_fits(const wxSize& client) const {
    // Allocated less than its minimum, the toolkit's bar reports a critical error at every layout
    // (windows start tiny before the first layout, and tab contents may stay small).
    if (!scroll_bar_)
        return false;
    wxSize minimum = scroll_bar_->GetBestSize();
    // The width must be strictly greater than the bar's width, so some text area is left beside
    // it. For example, a 10-px-wide client with a 17-px bar gets no bar.
    return client.GetWidth() > minimum.GetWidth() && client.GetHeight() >= minimum.GetHeight();
}

// The model is given a scroll bar width of 0 when the bar is hidden or does not fit. The bar is
// hidden before it is resized and shown only after, so it never shows at a size below its minimum.
void velk_textctrl::size_changed(bool) {
    wxSize client = GetClientSize();
    const bool bar = scrollbar_shown_ && scrollbar_fits(client);
    model_.set_scrollbar_width(bar ? scrollbar_width() : 0);
    model_.set_client_size(client.GetWidth(), client.GetHeight());
    if (scroll_bar_) {
        int w = scrollbar_width();
        if (!bar)
            scroll_bar_->Hide();
        scroll_bar_->SetSize(std::max(0, client.GetWidth() - w), 0, w, std::max(1, client.GetHeight()));
        if (bar)
            scroll_bar_->Show();
    }
    renderer_.invalidate();
    model_.update_scrollbar();
    refresh();
}

void velk_textctrl::draw(velk_bitmap& bitmap) {
    velk_font* font = get_text_font();
    renderer_.paint(model_, *font, bitmap, scroll_bar_ && scroll_bar_->IsShown() ? scrollbar_width() : 0);
    // New lines and a moved review cursor reach a screen reader once per repaint, however many came.
    velk_accessible_text_changed(*this);
}

void velk_textctrl::text_font_changed() {
    velk_font* font = get_text_font();
    int widths[256];
    // Characters beyond ASCII are measured in cells of the font (velk_text_store::set_char_widths).
    for (int c = 0; c < 256; ++c) widths[c] = c < 0x80 ? font->glyph_width(c) : 0;
    int fw = 0, fh = 0;
    font->glyph_size('f', &fw, &fh);
    // The row height is the height of 'f', minus 1 for compact fonts, and never below 1.
    model_.set_font_metrics(widths, std::max(1, fh - (font->compact() ? 1 : 0)));
    renderer_.invalidate();
    model_.update_scrollbar();
    refresh();
}

// A model with its own border style gets no repaint from a style change.
void velk_textctrl::style_changed() {
    if (!model_.has_own_border_style())
        refresh();
}

void velk_textctrl::scrollbar_changed(int range, int thumb, int position) {
    if (!scroll_bar_)
        return;
    // The toolkit's range is the whole extent: the thumb at its end shows anchor_row == last_row.
    scroll_bar_->SetScrollbar(std::max(0, position), std::max(1, thumb), std::max(1, range),
                              std::max(1, thumb));
}

void velk_textctrl::capture_mouse() {
    if (!HasCapture())
        CaptureMouse();
}

void velk_textctrl::release_mouse() {
    if (HasCapture())
        ReleaseMouse();
}

wxSize velk_textctrl::DoGetBestSize() const {
    int w = 0, h = 0;
    model_.preferred_size(get_text_font()->compact(), &w, &h);
    return wxSize(w, h);
}

void velk_textctrl::on_mouse(wxMouseEvent& event) {
    velk_mouse_input in;
    in.x = event.GetX();
    in.y = event.GetY();
    in.left_held = event.LeftIsDown();
    in.middle_held = event.MiddleIsDown();
    in.right_held = event.RightIsDown();
    wxEventType type = event.GetEventType();
    // Fractions of a notch accumulate as in the input line. A wheel event that adds up to no whole
    // notch is not passed to the model.
    if (type == wxEVT_MOUSEWHEEL) {
        in.kind = velk_mouse_input::wheel;
        wheel_rotation_ += event.GetWheelRotation();
        int delta = std::max(1, event.GetWheelDelta());
        in.wheel_notches = wheel_rotation_ / delta;
        wheel_rotation_ %= delta;
        if (in.wheel_notches == 0)
            return;
    } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        // No SetFocus here: the keyboard stays with the input line (widgets/wx/main_focus.h).
        in.kind = velk_mouse_input::left_down;
    } else if (type == wxEVT_LEFT_UP) {
        in.kind = velk_mouse_input::left_up;
    } else if (type == wxEVT_MIDDLE_DOWN) {
        in.kind = velk_mouse_input::middle_down;
    } else if (type == wxEVT_MIDDLE_DCLICK) {
        in.kind = velk_mouse_input::middle_dclick;
    } else if (type == wxEVT_RIGHT_DOWN) {
        in.kind = velk_mouse_input::right_down;
    } else if (type == wxEVT_RIGHT_UP) {
        in.kind = velk_mouse_input::right_up;
    } else {
        in.kind = velk_mouse_input::move;
    }
    model_.mouse_event(in);
}

void velk_textctrl::on_capture_lost(wxMouseCaptureLostEvent&) {
    model_.mouse_capture_lost();
}

void velk_textctrl::on_scroll(wxScrollEvent& event) {
    wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP) {
        model_.scroll_by_lines(-1);
    } else if (type == wxEVT_SCROLL_LINEDOWN) {
        model_.scroll_by_lines(1);
    } else if (type == wxEVT_SCROLL_PAGEUP) {
        model_.page_up();
    } else if (type == wxEVT_SCROLL_PAGEDOWN) {
        model_.page_down();
    } else if (type == wxEVT_SCROLL_TOP) {
        // Scrolling up by more rows than exist reaches the top.
        model_.scroll_by_lines(-model_.last_row() - model_.visible_rows());
    } else if (type == wxEVT_SCROLL_BOTTOM) {
        model_.jump_to_bottom();
    } else {
        // Thumb dragging and release pass the new position to the model.
        model_.thumb_moved(event.GetPosition());
    }
    refresh();
}

// The input line normally owns the keys; these serve a display that has the focus itself (one
// outside the main window), and the copy shortcuts, which stay with the window showing the selection.
void velk_textctrl::on_key(wxKeyEvent& event) {
    const bool ctrl = event.ControlDown() || event.MetaDown();
    if (is_copy_shortcut(event.GetKeyCode(), ctrl)) {
        model_.selection().copy_to_clipboard();
        return;
    }
    switch (event.GetKeyCode()) {
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            // Paging by key freezes the scrollback first, unlike paging from the scroll bar.
            model_.freeze_scrollback();
            model_.page_up();
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            model_.freeze_scrollback();
            model_.page_down();
            break;
        default:
            // Other keys are skipped and get no repaint.
            event.Skip();
            return;
    }
    refresh();
}
