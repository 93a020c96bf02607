/*
 * Implements two owner-drawn buttons on top of velk_embedded_window. on_mouse routes each mouse
 * event to a handle_* step. Each step feeds velk_button_model and hands the model's result to
 * after(), which repaints when the model reports a change and sends the command when the model
 * asks for one. draw() asks the model which of the five images to show, then adds the focus ring.
 * velk_button regenerates all five images from its label, alignment, colours, toggle mode, theme
 * and button font whenever any of these or its size changes.
 */
#include "widgets/wx/velk_image_button.h"

#include <algorithm>

#include "widgets/wx/velk_accessible.h"
#include "widgets/wx/velk_font.h"

velk_image_button::velk_image_button(wxWindow* parent, wxWindowID id)
    : velk_embedded_window(parent, id, "image button", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {
    // Starts with an empty accessible name; velk_button::set_label supplies one.
    set_accessible(velk_accessible_role::push_button, "");
    // A screen reader's "click" presses the button as the mouse does (nothing while it is disabled).
    velk_expose_accessible_click(*this, [this] {
        handle_left_down();
        handle_left_up();
    });
    Bind(wxEVT_ENTER_WINDOW, &velk_image_button::on_mouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &velk_image_button::on_mouse, this);
    Bind(wxEVT_LEFT_DOWN, &velk_image_button::on_mouse, this);
    Bind(wxEVT_LEFT_UP, &velk_image_button::on_mouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &velk_image_button::on_mouse, this);
    // Middle and right presses are routed to handle_other_down.
    Bind(wxEVT_RIGHT_DOWN, &velk_image_button::on_mouse, this);
#ifndef __WXGTK__
    // Elsewhere the second click of a double click arrives only as a double click.
    Bind(wxEVT_LEFT_DCLICK, &velk_image_button::on_mouse, this);
#endif
}

void velk_image_button::set_image_normal(const velk_bitmap& image) {
    images_.normal = image;
    Refresh(false);
}

void velk_image_button::set_image_hover(const velk_bitmap& image) {
    // Setting a hover image tells the model that one exists; the normal, pressed and disabled
    // setters set no such flag.
    images_.hover = image;
    model_.has_hover_image = true;
    Refresh(false);
}

void velk_image_button::set_image_pressed(const velk_bitmap& image) {
    images_.pressed = image;
    Refresh(false);
}

void velk_image_button::set_image_pressed_hover(const velk_bitmap& image) {
    images_.pressed_hover = image;
    model_.has_pressed_hover_image = true;
    Refresh(false);
}

void velk_image_button::set_image_disabled(const velk_bitmap& image) {
    images_.disabled = image;
    Refresh(false);
}

void velk_image_button::set_state(int state) {
    // No repaint when the state is unchanged.
    if (model_.state != state) {
        model_.set_state(state);
        Refresh(false);
    }
}

void velk_image_button::set_enabled(bool enabled) {
    // Remembers both state and hovering because the model's set_enabled may change either; the
    // button repaints only if one of them changed.
    const int old_state = model_.state;
    const bool old_hovering = model_.hovering;
    model_.set_enabled(enabled);
    velk_expose_accessible_enabled(*this, enabled);
    if (old_state != model_.state || old_hovering != model_.hovering) {
        Refresh(false);
    }
}

void velk_image_button::draw(velk_bitmap& bitmap) {
    // Starts from the normal image, which is also used for any image kind not listed below.
    const velk_bitmap* image = &images_.normal;
    switch (model_.current_image()) {
        case velk_button_model::image_hover:
            image = &images_.hover;
            break;
        case velk_button_model::image_pressed:
            image = &images_.pressed;
            break;
        case velk_button_model::image_pressed_hover:
            image = &images_.pressed_hover;
            break;
        case velk_button_model::image_disabled:
            image = &images_.disabled;
            break;
        default:
            break;
    }
    // Draws the chosen image at the origin, then the focus ring over it.
    bitmap.DrawBitmapIgnoreAlpha(*image, 0, 0);
    draw_focus_mark(bitmap);
}

void velk_image_button::draw_focus_mark(velk_bitmap& bitmap) const {
    // Both sides must be over 4 pixels so the two-pixel bands on opposite edges do not meet. For a
    // 20 x 20 bitmap, right and bottom are 19, so the bands are given rows 0 to 1 and 18 to 19,
    // and the same columns.
    if (focus_mark_ && bitmap.width() > 4 && bitmap.height() > 4) {
        const velk_color ring(255, 160, 0);
        const int right = bitmap.width() - 1, bottom = bitmap.height() - 1;
        bitmap.DrawFilledRectangle(0, 0, right, 1, ring);
        bitmap.DrawFilledRectangle(0, bottom - 1, right, bottom, ring);
        bitmap.DrawFilledRectangle(0, 0, 1, bottom, ring);
        bitmap.DrawFilledRectangle(right - 1, 0, right, bottom, ring);
    }
}

void velk_image_button::set_focus_mark(bool marked) {
    if (focus_mark_ == marked)
        return;
    focus_mark_ = marked;
    refresh();
}

bool velk_image_button::Show(bool show) {
    // Tells the model that visibility changed before the window itself is shown or hidden.
    model_.shown_changed();
    return velk_embedded_window::Show(show);
}

void velk_image_button::after(velk_button_model::result result) {
    // The result carries two independent flags, so one step may repaint, send a command, do both
    // or do neither.
    if (result.changed) {
        Refresh(false);
    }
    if (result.command) {
        // Goes through send_command, which derived buttons override to act instead of sending the
        // event.
        send_command();
    }
}

void velk_image_button::handle_mouse_enter() {
    after(model_.mouse_enter());
}
void velk_image_button::handle_mouse_leave() {
    after(model_.mouse_leave());
}
void velk_image_button::handle_left_down() {
    after(model_.left_down());
}
void velk_image_button::handle_left_up() {
    after(model_.left_up());
}
void velk_image_button::handle_other_down() {
    after(model_.other_down());
}

void velk_image_button::send_command() {
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    // ProcessEvent handles the event synchronously through this window's handler chain, so its
    // handler runs before the mouse step returns.
    GetEventHandler()->ProcessEvent(event);
}

void velk_image_button::on_mouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW) {
        handle_mouse_enter();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        handle_mouse_leave();
    } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        handle_left_down();
    } else if (type == wxEVT_LEFT_UP) {
        handle_left_up();
    } else {
        // The only other bound types are middle and right presses.
        handle_other_down();
    }
    // Skipping lets the event continue to any other handlers.
    event.Skip();
}

// --- labelled button ---

velk_button::velk_button(wxWindow* parent, wxWindowID id) : velk_image_button(parent, id) {
    // Builds images at construction, at the initial 20 x 20 client size, so the button draws
    // something before a label is set.
    rebuild_images();
}

void velk_button::set_label(const std::string& label) {
    // Keeps at most the first 400 bytes: a 500-byte label keeps bytes 0 to 399.
    label_ = label.substr(0, std::min<size_t>(label.size(), 400));
    set_accessible_name(label_);
    rebuild_images();
}

void velk_button::set_alignment(int alignment) {
    // Rebuilds only on a real change, whereas set_normal_colors rebuilds every time.
    if (alignment != alignment_) {
        alignment_ = alignment;
        rebuild_images();
    }
}

void velk_button::set_normal_colors(bool normal) {
    normal_colors_ = normal;
    rebuild_images();
}

void velk_button::set_toggle_mode(bool toggle) {
    if (toggle != model_.toggle_mode) {
        // Calls the base setter explicitly, because this method hides it.
        velk_image_button::set_toggle_mode(toggle);
        rebuild_images();
    }
}

// Rebuilds at the new client size whether or not the drawing bitmap was recreated.
void velk_button::size_changed(bool) {
    rebuild_images();
}

void velk_button::rebuild_images() {
    const wxSize client = GetClientSize();
    velk_button_look look;
    look.label = label_;
    look.alignment = alignment_;
    look.normal_colors = normal_colors_;
    look.toggle_mode = model_.toggle_mode;
    velk_build_button_images(images_, client.GetWidth(), client.GetHeight(), look, get_button_theme(),
                             *get_button_font());
    // Generated sets always include hover and pressed-hover images, so the model may choose them.
    model_.has_hover_image = true;
    model_.has_pressed_hover_image = true;
    Refresh(false);
}
