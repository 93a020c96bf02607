/*
 * Wraps a star_map_view in a wx window: the view keeps the map's state and does the painting and
 * hit-testing, while this window turns wx mouse and button events into calls on it and manages two
 * zoom buttons and a floating text box. Each change of scale or centre goes to the view and is
 * followed by a repaint. A mouse event becomes a star_map_mouse record, and the view's answer says
 * whether the text box is hidden or filled. Drawing refills a box that is open, so its text
 * follows the current state.
 */
#include "displays/wx/star_map_display.h"

#include <algorithm>

#include "foundation/log.h"
#include "text/wx/velk_ansi_display.h"
#include "widgets/wx/velk_image_button.h"

interstellar_scanner_display::interstellar_scanner_display(wxWindow* parent, const wxString& name,
                                                           game_model& model, game_server_port* port,
                                                           bool follow_ship, int pixels_per_ly)
    : velk_embedded_window(parent, wxID_ANY, name), view_(model, port, follow_ship, pixels_per_ly) {
    set_accessible(velk_accessible_role::panel, "Star map");
    text_box_ = new velk_ansi_display(this, wxID_ANY, name + " text box");
    text_box_->set_accessible_name("Star map text");
    // New text shows from its first line.
    text_box_->model().set_top_anchored(true);
    // The box follows the pointer and is sized to its text: a scroll bar could never be used, and
    // its width would wrap a line and hide the last one.
    text_box_->set_scrollbar_shown(false);
    // Starts hidden; only fill_text_box shows it.
    text_box_->Hide();
    zoom_in_button_ = new velk_button(this, zoom_in_id);
    zoom_in_button_->set_label("+");
    zoom_out_button_ = new velk_button(this, zoom_out_id);
    zoom_out_button_->set_label("-");
    // Moves, presses, releases, the wheel and leaving all reach the view through on_mouse.
    Bind(wxEVT_MOTION, &interstellar_scanner_display::on_mouse, this);
    Bind(wxEVT_LEFT_DOWN, &interstellar_scanner_display::on_mouse, this);
    Bind(wxEVT_LEFT_UP, &interstellar_scanner_display::on_mouse, this);
    Bind(wxEVT_RIGHT_DOWN, &interstellar_scanner_display::on_mouse, this);
    Bind(wxEVT_MOUSEWHEEL, &interstellar_scanner_display::on_mouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &interstellar_scanner_display::on_mouse, this);
    // Catches both zoom buttons' clicks, told apart by id.
    Bind(wxEVT_BUTTON, &interstellar_scanner_display::on_button, this);
}

void interstellar_scanner_display::set_center(double x, double y, int32_t universe) {
    view_.set_center(x, y, universe);
    refresh();
}

void interstellar_scanner_display::set_follow_ship(bool follow) {
    // Repaints only when the view reports that the setting changed.
    if (view_.set_follow_ship(follow))
        refresh();
}

void interstellar_scanner_display::set_pixels_per_ly(int n) {
    view_.set_pixels_per_ly(n);
    refresh();
}

void interstellar_scanner_display::zoom_in() {
    view_.zoom_in();
    refresh();
}

void interstellar_scanner_display::zoom_out() {
    view_.zoom_out();
    refresh();
}

// Any positive step zooms in once and any other zooms out once; the returned words describe the
// new scale at the current client size.
std::string interstellar_scanner_display::zoom_by_keys(int step) {
    step > 0 ? zoom_in() : zoom_out();
    const wxSize size = GetClientSize();
    return view_.zoom_description(size.GetWidth(), size.GetHeight());
}

void interstellar_scanner_display::drop_map_image() {
    // No repaint here; main_tabbed_display::drop_star_map_images refreshes after calling it.
    view_.drop_map_image();
}

void interstellar_scanner_display::on_button(wxCommandEvent& event) {
    if (log_level >= 1)
        log_printf("interstellar_scanner_display::button_event_handler() - id %d\n", event.GetId());
    if (event.GetId() == zoom_in_id)
        zoom_in();
    else if (event.GetId() == zoom_out_id)
        zoom_out();
}

void interstellar_scanner_display::on_mouse(wxMouseEvent& event) {
    star_map_mouse m;
    m.x = event.GetX();
    m.y = event.GetY();
    const wxEventType type = event.GetEventType();
    m.left_press = type == wxEVT_LEFT_DOWN;
    // A release outside the window never reaches it; the next event without the button ends the drag.
    m.left_release = type == wxEVT_LEFT_UP ||
                     (view_.dragging() && !m.left_press && !event.LeftIsDown() && type != wxEVT_LEAVE_WINDOW);
    m.right_press = type == wxEVT_RIGHT_DOWN;
    m.leaving = type == wxEVT_LEAVE_WINDOW;
    if (type == wxEVT_MOUSEWHEEL)
        m.wheel = event.GetWheelRotation();
    mouse_event(m);
    // Skipped, so other handlers of the event still run.
    event.Skip();
}

void interstellar_scanner_display::mouse_event(const star_map_mouse& event) {
    view_.take_control_change();  // this event fills the text box anew anyway
    const wxSize size = GetClientSize();
    const star_map_mouse_result result =
        view_.mouse_event(event, size.GetWidth(), size.GetHeight(), text_box_->IsShown());
    using change = star_map_mouse_result::text_box_change;
    // Leaving with nothing to change returns without a repaint.
    if (event.leaving && result.text_box == change::none)
        return;
    if (result.text_box == change::hide)
        hide_text_box();
    else if (result.text_box == change::fill_and_show)
        fill_text_box();
    refresh();
}

void interstellar_scanner_display::hide_text_box() {
    const wxSize size = GetClientSize();
    text_box_->Hide();
    // Besides hiding it, the box is moved to twice the client size, outside the window's area.
    text_box_->Move(2 * size.GetWidth(), 2 * size.GetHeight());
}

void interstellar_scanner_display::fill_text_box() {
    const wxSize size = GetClientSize();
    const std::string text = view_.text_box_text(size.GetWidth(), size.GetHeight());
    // No text for this spot: the box is hidden rather than shown empty.
    if (text.empty()) {
        hide_text_box();
        return;
    }
    text_box_->clear_display();
    text_box_->xdisplay_tilde_text(text.data(), text.size());
    const wxSize best = text_box_->GetBestSize();
    int width = 1, height = 1;
    // The box's best size, fitted to the window by star_map_text_box_size, gives the first width
    // and height.
    star_map_text_box_size(best.GetWidth(), best.GetHeight(), size.GetWidth(), size.GetHeight(), &width,
                           &height);
    text_box_->set_position_and_size(0, 0, width, height);
    // The preferred height counts lines; at this width a long one may wrap into two rows.
    const velk_textctrl_model& shown = text_box_->model();
    const velk_border_style& border = shown.border_style();
    // Rows are capped at 1000. With 3 rows, line height 14 and border widths 1 and 1, wrapped is
    // 3*14 + 4 + 1 = 47; a first height of 45 makes the box sized again from 47.
    const int rows = int(std::min<int64_t>(shown.last_row() + 1, 1000));
    const int wrapped = rows * shown.line_height() + 2 * (border.inner_width + border.outer_width) + 1;
    // The box only grows; one tall enough keeps its size.
    if (wrapped > height) {
        star_map_text_box_size(best.GetWidth(), wrapped, size.GetWidth(), size.GetHeight(), &width, &height);
        text_box_->set_position_and_size(0, 0, width, height);
    }
    if (!text_box_->IsShown())
        text_box_->Show();
    text_box_->refresh();
}

// Both zoom buttons go where the view's layout places them for the new client size.
void interstellar_scanner_display::size_changed(bool) {
    const wxSize size = GetClientSize();
    for (auto [button, place] :
         {std::pair{zoom_in_button_, star_map_zoom_in_button(size.GetWidth(), size.GetHeight())},
          std::pair{zoom_out_button_, star_map_zoom_out_button(size.GetWidth(), size.GetHeight())}})
        button->set_position_and_size(place.x, place.y, place.width, place.height);
    refresh();
}

void interstellar_scanner_display::draw(velk_bitmap& bitmap) {
    // A pending control change closes an open box, which then stays hidden at this draw.
    if (view_.take_control_change() && text_box_->IsShown())
        hide_text_box();
    const bool shown = text_box_->IsShown();
    // An open box is refilled before painting; fill_text_box may hide it on empty text, hence the
    // second check below.
    if (shown)
        fill_text_box();
    view_.paint(bitmap, shown && text_box_->IsShown());
}
