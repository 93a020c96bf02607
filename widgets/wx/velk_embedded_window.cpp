/*
 * Implements the owner-drawn window base: the constructor binds paint, size and show handlers,
 * sizes the backing bitmap to the client area and registers the window for widget broadcasts until
 * the destructor unregisters it. The flag drawing_current_ decides what a paint does: resizes,
 * shows, bitmap recreation and any Refresh clear it, and a paint then runs draw() before copying
 * through screen_; otherwise the paint only copies the last drawing. Programmatic resizes report
 * size_changed themselves and mute on_size meanwhile, while toolkit resizes go through on_size.
 * Tooltip and accessibility setters store their state and push it to the toolkit straight away.
 */
#include "widgets/wx/velk_embedded_window.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "widgets/wx/velk_accessible.h"
#include "widgets/wx/velk_wx_clipboard.h"

// wxFULL_REPAINT_ON_RESIZE makes a resize invalidate the whole window rather than only newly
// exposed parts, matching a bitmap that is redrawn whole.
velk_embedded_window::velk_embedded_window(wxWindow* parent, wxWindowID id, const wxString& name,
                                           const wxPoint& position, const wxSize& size, long style)
    : wxWindow(parent, id, position, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
    // The paint event covers every pixel, so the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &velk_embedded_window::on_paint, this);
    Bind(wxEVT_SIZE, &velk_embedded_window::on_size, this);
    Bind(wxEVT_SHOW, &velk_embedded_window::on_show, this);
    const wxSize client = GetClientSize();
    ensure_bitmap_size(client.GetWidth(), client.GetHeight());
    velk_install_wx_clipboard();
    velk_register_widget(this);
}

velk_embedded_window::~velk_embedded_window() {
    velk_unregister_widget(this);
}

// Sizes are clamped first, so 0 x -5 becomes 1 x 1; an equal size returns false and leaves the
// bitmap, screen_ and the flag untouched.
bool velk_embedded_window::ensure_bitmap_size(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (backing_bitmap_.width() == width && backing_bitmap_.height() == height) {
        return false;
    }
    backing_bitmap_.create(width, height);
    screen_.reset();
    drawing_current_ = false;
    return true;
}

void velk_embedded_window::set_size(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    const bool recreated = ensure_bitmap_size(width, height);
    // Cleared even when the bitmap was kept, so the next paint redraws after any size request.
    drawing_current_ = false;
    // While set, on_size ignores size events from SetSize, so size_changed runs once, below, with
    // the recreated flag measured before the move.
    in_set_size_ = true;
    SetSize(width, height);
    in_set_size_ = false;
    size_changed(recreated);
}

void velk_embedded_window::set_position_and_size(int x, int y, int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    const bool recreated = ensure_bitmap_size(width, height);
    drawing_current_ = false;
    in_set_size_ = true;
    SetSize(x, y, width, height);
    in_set_size_ = false;
    size_changed(recreated);
}

void velk_embedded_window::relayout() {
    drawing_current_ = false;
    size_changed(true);
}

// Every Refresh, including refresh(), marks the drawing stale; toolkit-started paints never pass
// through here and so only copy.
void velk_embedded_window::Refresh(bool erase_background, const wxRect* rect) {
    drawing_current_ = false;
    wxWindow::Refresh(erase_background, rect);
}

void velk_embedded_window::on_show(wxShowEvent& event) {
    event.Skip();
    // What it shows may have changed while it was hidden, with nobody asking it to repaint.
    if (event.IsShown())
        drawing_current_ = false;
}

void velk_embedded_window::on_size(wxSizeEvent& event) {
    event.Skip();
    if (in_set_size_) {
        return;  // set_size reports the change itself
    }
    // Toolkit resizes (layout, user) call size_changed only when the client size really changed
    // the bitmap.
    const wxSize client = GetClientSize();
    const bool recreated = ensure_bitmap_size(client.GetWidth(), client.GetHeight());
    if (recreated) {
        size_changed(true);
    }
}

void velk_embedded_window::on_paint(wxPaintEvent&) {
    // The paint DC is made before the early return because the toolkit expects one in every paint
    // handler to validate the region.
    wxPaintDC dc(this);
    if (!IsShown()) {
        return;
    }
    if (!drawing_current_) {
        draw(backing_bitmap_);
        drawing_current_ = true;
    }
    screen_.paint(backing_bitmap_, dc);
}

// Draws unconditionally and leaves drawing_current_ as it was.
const velk_bitmap& velk_embedded_window::render() {
    draw(backing_bitmap_);
    return backing_bitmap_;
}

void velk_embedded_window::set_tooltip(const std::wstring& text) {
    tooltip_text_ = text;
    apply_tooltip();
}

void velk_embedded_window::set_tooltip_allowed(bool allowed) {
    tooltip_allowed_ = allowed;
    apply_tooltip();
}

// Called by both tooltip setters and the tooltips broadcast, so a change to any of the three
// conditions takes effect at once.
void velk_embedded_window::apply_tooltip() {
    if (velk_tooltips_enabled() && tooltip_allowed_ && !tooltip_text_.empty()) {
        SetToolTip(wxString(tooltip_text_));
    } else {
        UnsetToolTip();
    }
}

void velk_embedded_window::set_accessible(velk_accessible_role role, const std::string& name) {
    accessible_role_ = role;
    accessible_name_ = name;
    accessible_set_ = true;
    expose_accessible();
}

void velk_embedded_window::set_accessible_name(const std::string& name) {
    // The first call always exposes, even for an empty name equal to the default.
    if (accessible_set_ && name == accessible_name_) {
        return;
    }
    accessible_name_ = name;
    accessible_set_ = true;
    expose_accessible();
}

void velk_embedded_window::set_accessible_description(const std::string& description) {
    accessible_description_ = description;
    accessible_set_ = true;
    expose_accessible();
}

void velk_embedded_window::expose_accessible() {
    velk_expose_accessible(*this, accessible_role_, accessible_name_, accessible_description_);
}
