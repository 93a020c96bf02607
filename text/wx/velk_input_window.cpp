/*
 * Embeds the command line editor in a framed window: the editor is inset inside the frame, follows
 * the window's size and gets the text font. flash() drives a counted tick timer whose ticks switch
 * flash_state_ between values, and draw reads that state to colour the frame.
 */
#include "text/wx/velk_input_window.h"

#include <algorithm>

#include "foundation/tick_timer.h"
#include "widgets/wx/velk_font.h"

velk_input_window::velk_input_window(wxWindow* parent, wxWindowID id, const wxString& name,
                                     velk_command_line_input* (*make_editor)(wxWindow* parent))
    : velk_embedded_window(parent, id, name) {
    // The owner's factory can supply a subclass that overrides the editor's virtual hooks.
    editor_ = make_editor ? make_editor(this) : new velk_command_line_input(this, wxID_ANY);
    // Seeds the "disconnected" history list with "connect", so that Up offers it before any
    // connection.
    editor_->get_history("disconnected").record("connect");
    text_font_changed();
    size_changed(true);
}

velk_input_window::~velk_input_window() {
    if (flash_timer_)
        flash_timer_->destroy();
}

void velk_input_window::flash() {
    if (!flash_timer_)
        flash_timer_ = tick_timer_create([this](tick_timer* t) { flash_tick(t); });
    flash_timer_->start_counted(20, 200);
}

void velk_input_window::flash_tick(tick_timer* timer) {
    // Ticks with fired_count 0 to 18 alternate: even counts give white (1) and odd counts give
    // black (2). At 19 the normal frame returns and the timer is destroyed, so the next flash()
    // creates a new one.
    if (timer->fired_count() >= 19) {
        flash_state_ = 0;
        flash_timer_->destroy();
        flash_timer_ = nullptr;
    } else {
        flash_state_ = timer->fired_count() % 2 == 0 ? 1 : 2;
    }
    refresh();
}

void velk_input_window::size_changed(bool) {
    wxSize client = GetClientSize();
    if (editor_)
        editor_->SetSize(2, 1, std::max(1, client.GetWidth() - 4), std::max(1, client.GetHeight() - 2));
    refresh();
}

void velk_input_window::draw(velk_bitmap& bitmap) {
    bitmap.Clear(velk_color(0, 0, 0));
    if (flash_state_ == 0) {
        bitmap.draw_frame(velk_bitmap::frame_all);
    } else {
        // In state 2 the frame is drawn black on the black background, so it disappears for that
        // tick.
        bitmap.draw_frame(velk_bitmap::frame_all,
                          flash_state_ == 1 ? velk_color(255, 255, 255) : velk_color(0, 0, 0));
    }
}

void velk_input_window::text_font_changed() {
    if (editor_)
        editor_->set_font(*get_text_font());
}
