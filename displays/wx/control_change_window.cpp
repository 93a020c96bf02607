/*
 * Keeps a pool of button windows that mirrors the shown rows of control_change_list. rebuild and
 * size_changed lay the list out for the client height, and mirror then hands the pool's windows to
 * the shown rows in order. A click goes back through the owner to the list, which acts on it
 * through the port, and the focus callback follows. The wheel and the keyboard row scroll the list
 * and mirror again, and draw paints the matching part of the parent's backdrop behind the buttons.
 */
#include "displays/wx/control_change_window.h"

#include <algorithm>
#include <cstring>

#include "game/game_model.h"

control_change_button::control_change_button(wxWindow* parent, control_change_window* owner)
    : newbie_flashable_button(parent, wxID_ANY), owner_(owner) {
    set_label("");
    set_enabled(false);
    set_alignment(-1);
    // A disabled button still accepts clicks, so a greyed-out row's click still reaches clicked().
    set_accept_when_disabled(true);
}

void control_change_button::send_command() {
    owner_->clicked(row);
}

control_change_window::control_change_window(wxWindow* parent, game_model& model, game_server_port* port,
                                             std::function<void()> focus_back,
                                             std::function<const velk_bitmap*()> backdrop)
    : velk_embedded_window(parent, wxID_ANY, "control change window"),
      model_(model),
      port_(port),
      focus_back_(std::move(focus_back)),
      backdrop_(std::move(backdrop)) {
    Bind(wxEVT_MOUSEWHEEL, &control_change_window::on_wheel, this);
}

void control_change_window::rebuild() {
    // Lays the list out for the current height before rebuilding its rows, then mirror copies the
    // result into the button windows.
    list_.lay_out(model_, GetClientSize().GetHeight());
    list_.rebuild(model_);
    mirror();
}

void control_change_window::size_changed(bool) {
    list_.lay_out(model_, GetClientSize().GetHeight());
    mirror();
    refresh();
}

void control_change_window::mirror() {
    // used counts the windows handed out in row order, so window i shows the i-th shown row.
    // Example: with rows 2 to 6 of 10 shown, windows 0 to 4 are used and any from 5 on are hidden.
    size_t used = 0;
    const auto& buttons = list_.buttons();
    for (size_t row = 0; row < buttons.size(); row++) {
        const control_change_button_state& state = buttons[row];
        if (!state.shown)
            continue;
        // The pool only grows; spare windows are hidden, never destroyed.
        if (used == windows_.size())
            windows_.push_back(new control_change_button(this, this));
        control_change_button* window = windows_[used++];
        window->row = row;
        // Set only on change, so unchanged rows cause no label or screen reader update.
        if (window->label() != state.label)
            window->set_label(state.label);
        // The name stays the label the eye reads; the description says ship or crew member, which one
        // is controlled and why a row is greyed out.
        if (window->described != state.state_words) {
            window->described = state.state_words;
            window->set_accessible_description(state.state_words);
        }
        window->set_normal_colors(state.normal_colors);
        window->set_flash_state(state.marked ? newbie_flashable_button::white_frame
                                             : newbie_flashable_button::no_flash);
        window->set_enabled(state.enabled);
        // The mark compares the full list index, not the window's place in the pool.
        window->set_focus_mark(int(row) == keyboard_row_);
        window->set_position_and_size(state.x, state.y, state.width, state.height);
        window->Show();
    }
    // Windows left over from a time when more rows showed are hidden.
    for (size_t i = used; i < windows_.size(); i++) windows_[i]->Hide();
}

void control_change_window::set_keyboard_row(int row) {
    keyboard_row_ = row;
    if (row >= 0) {
        const int first = list_.first_row();
        // last is the bottom visible row, and at least one row counts as visible. Example: first 4
        // with 5 visible rows gives last 8, so row 10 scrolls by 2 and row 1 by -3.
        const int last = first + std::max(1, list_.visible_rows()) - 1;
        if (row < first)
            list_.scroll_rows(row - first);
        else if (row > last)
            list_.scroll_rows(row - last);
    }
    mirror();
}

void control_change_window::clicked(size_t row) {
    // The list acts on the row through the port, then the keyboard focus goes back to the input
    // line.
    list_.click(row, port_);
    if (focus_back_)
        focus_back_();
}

void control_change_window::on_wheel(wxMouseEvent& event) {
    // A wheel delta of zero or less counts as 1, so the next line never divides by zero.
    const int delta = std::max(1, event.GetWheelDelta());
    // Three rows per notch, and a negative rotation scrolls down; integer division drops
    // part-notches. Example: rotation -120 with delta 120 gives 3 rows, and rotation 60 gives 0.
    const int rows = -event.GetWheelRotation() / delta * 3;
    // Mirrors again only when scroll_rows reports that the list moved.
    if (rows != 0 && list_.scroll_rows(rows))
        mirror();
}

void control_change_window::draw(velk_bitmap& bitmap) {
    // Black stays where there is no backdrop or where the backdrop ends.
    bitmap.Clear(velk_color(0, 0, 0));
    const velk_bitmap* source = backdrop_ ? backdrop_() : nullptr;
    if (!source || !source->is_ok())
        return;
    // Copies the backdrop rectangle under this window row by row as 32-bit pixels. The width is
    // clipped at the backdrop's right edge and rows past its bottom stay black. Example: at x 10
    // in a 200-wide backdrop, a 250-wide bitmap copies 190 pixels per row.
    const wxPoint at = GetPosition();
    const int width = std::min(bitmap.width(), source->width() - at.x);
    for (int y = 0; y < bitmap.height() && at.y + y < source->height(); ++y)
        if (width > 0 && at.x >= 0 && at.y + y >= 0)
            std::memcpy(bitmap.row(y), source->row(at.y + y) + at.x, size_t(width) * sizeof(uint32_t));
}

std::string control_change_window::item_words(size_t item) const {
    const auto& rows = list_.buttons();
    // An index past the last row gives an empty string.
    return item < rows.size() ? control_change_spoken(rows[item]) : std::string();
}

wxWindow* control_change_window::item_window(size_t item) const {
    // Only shown windows count, because hidden pool windows keep the row they showed last.
    for (control_change_button* button : windows_)
        if (button->IsShown() && button->row == item)
            return button;
    return nullptr;
}
