/*
 * Hosts the scanner's display windows, one slot per scanner_display value, and on each update
 * shows the one choose_scanner_display picks. The 2D displays and the star map are made up front.
 * The close-orbit and starport slots stay null until made_display first needs them, and become an
 * empty display where OpenGL fails. The status bar's height follows its row count, which comes
 * from the font, the display text scale and the extra lines. Each size change places the bar and
 * every made display by compute_scanner_window_layout, and zoom goes to the display zoom_target
 * names.
 */
#include "displays/wx/main_scanner_window.h"

#include <algorithm>

#include "displays/scanner_window_paint.h"
#include "displays/status_bar_text.h"
#include "displays/wx/close_orbit_display.h"
#include "displays/wx/game_displays.h"
#include "displays/wx/star_map_display.h"
#include "displays/wx/starport_display.h"
#include "foundation/log.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_font.h"

namespace {

int glyph_a_height() {
    const velk_font* font = get_button_font();
    // Falls back to 12 pixels without a font or with a height of zero or less, so the status bar
    // never gets zero height.
    if (!font)
        return 12;
    int width = 0, height = 0;
    font->glyph_size('A', &width, &height);
    return height > 0 ? height : 12;
}

void place(wxWindow* window, int x, int y, int width, int height) {
    // A window of neither class is left where it is.
    if (auto* embedded = dynamic_cast<velk_embedded_window*>(window))
        embedded->set_position_and_size(x, y, width, height);
    else if (auto* gl = dynamic_cast<velk_gl_window*>(window))
        gl->set_position_and_size(x, y, width, height);
}

constexpr const char* NO_GL_CAPTION = "No OpenGL on this display: 3D view off";

}  // namespace

main_scanner_status_bar::main_scanner_status_bar(wxWindow* parent, const wxString& name,
                                                 const game_model& model)
    : velk_embedded_window(parent, wxID_ANY, name), model_(model) {
    set_accessible(velk_accessible_role::text_region, "Status");
}

status_bar_text main_scanner_status_bar::shown_text() const {
    status_bar_text text = compute_status_bar_text(model_);
    text.extra = extra_;
    return text;
}

void main_scanner_status_bar::draw(velk_bitmap& bitmap) {
    if (spoken_) {
        std::string described = spoken_();
        if (described != described_) {
            described_ = std::move(described);
            set_accessible_description(described_);
        }
    }
    const velk_font* font = get_button_font();
    if (!font) {
        bitmap.Clear(velk_color(0, 0, 0));
        return;
    }
    // At 100 % the texts keep to their three rows, cut where they must be; a larger display text
    // scale gives a line that no longer fits side by side two rows.
    paint_status_bar(bitmap, shown_text(), *font, display_text_scale_percent() > 100);
}

main_scanner_window::main_scanner_window(wxWindow* parent, const wxString& name, game_model& model,
                                         game_server_port* port, std::function<void()> focus_back)
    : velk_embedded_window(parent, wxID_ANY, name),
      model_(model),
      focus_back_(std::move(focus_back)),
      port_(port) {
    // Every display window gets the same name: the scanner's name plus " renderer".
    const wxString renderer = name + " renderer";
    displays_.push_back(new mining_spider_display(this, renderer, model));
    displays_.push_back(new landed_surface_display(this, renderer, model));
    // The 3D views are made when first asked for: an OpenGL context costs start-up time, and most
    // sessions begin docked or on the star map.
    displays_.push_back(nullptr);
    displays_.push_back(nullptr);
    star_map_ = new interstellar_scanner_display(this, renderer, model, port, true, 41);
    displays_.push_back(star_map_);
    // Every display starts hidden; update shows the chosen one.
    for (wxWindow* display : displays_)
        if (display)
            display->Hide();
    status_bar_ = new main_scanner_status_bar(this, name, model);
    set_accessible(velk_accessible_role::panel, "Scanner");
    Bind(wxEVT_SET_FOCUS, &main_scanner_window::on_focus, this);
}

wxWindow* main_scanner_window::make_3d_display(bool close_orbit, const wxString& name,
                                               game_server_port* port) {
    if (velk_gl_available()) {
        velk_gl_window* window = nullptr;
        if (close_orbit) {
            close_orbit_ = new close_orbit_display(this, name, model_);
            close_orbit_->set_port(port);
            window = close_orbit_;
        } else {
            window = starport_ = new starport_display(this, name, model_);
        }
        if (window->context_ok())
            return window;
        // The member is reset before Destroy, so close_orbit() and starport() answer null instead
        // of a destroyed window.
        if (close_orbit)
            close_orbit_ = nullptr;
        else
            starport_ = nullptr;
        window->Destroy();
    }
    // Said once per window; the empty display tells the player.
    if (log_level >= 1)
        log_printf("Error in main_scanner_window, no OpenGL on this display; the %s view is not shown.\n",
                   close_orbit ? "close-orbit" : "starport");
    // The empty display fills the slot either way, so OpenGL is tried only once per slot.
    return new empty_display(this, name, NO_GL_CAPTION);
}

void main_scanner_window::set_command_context(const std::string& tab_id) {
    command_context_ = tab_id;
    // Reaches the close-orbit display only if it exists; made_display passes the context on when
    // it is made later.
    if (close_orbit_)
        close_orbit_->set_command_context(tab_id);
}

wxWindow* main_scanner_window::made_display(size_t index) const {
    wxWindow*& slot = displays_[index];
    // index + 1 is the scanner_display value of the slot.
    const bool close_orbit = index + 1 == size_t(scanner_display::close_orbit);
    if (slot == nullptr && (close_orbit || index + 1 == size_t(scanner_display::starport))) {
        // The cast lets this const lookup create the window once and store it in its slot.
        auto* self = const_cast<main_scanner_window*>(this);
        slot = self->make_3d_display(close_orbit, GetName() + " renderer", port_);
        if (close_orbit && close_orbit_)
            close_orbit_->set_command_context(command_context_);
        // A new window starts hidden and placed like the others, until update chooses it.
        slot->Hide();
        self->place_display(slot);
    }
    return slot;
}

close_orbit_display* main_scanner_window::close_orbit() const {
    // Makes the display on the first call; close_orbit_ stays null when OpenGL failed.
    made_display(size_t(scanner_display::close_orbit) - 1);
    return close_orbit_;
}

starport_display* main_scanner_window::starport() const {
    made_display(size_t(scanner_display::starport) - 1);
    return starport_;
}

velk_embedded_window* main_scanner_window::display(scanner_display which) const {
    return dynamic_cast<velk_embedded_window*>(display_window(which));
}

wxWindow* main_scanner_window::display_window(scanner_display which) const {
    const int index = int(which) - 1;
    // A value of zero or less, or past the last slot, gives null.
    return index >= 0 && index < int(displays_.size()) ? made_display(size_t(index)) : nullptr;
}

void main_scanner_window::update() {
    // A larger font may need another row for texts that no longer fit side by side.
    if (wanted_status_rows(std::max(0, GetClientSize().GetWidth() - 2)) != status_rows_)
        size_changed(false);
    status_bar_->refresh();
    // display_window makes the chosen display if needed. It is then refreshed without erasing and
    // shown while every other made display is hidden, so at most one display is visible.
    shown_ = choose_scanner_display(model_);
    wxWindow* chosen = display_window(shown_);
    if (chosen) {
        chosen->Refresh(false);
        chosen->Show();
    }
    for (wxWindow* other : displays_)
        if (other && other != chosen)
            other->Hide();
}

void main_scanner_window::set_extra_status_lines(std::vector<status_extra_line> lines) {
    status_bar_->set_extra_lines(std::move(lines));
    // The bar's height follows its rows; the displays under it move.
    if (wanted_status_rows(std::max(0, GetClientSize().GetWidth() - 2)) != status_rows_)
        size_changed(false);
    status_bar_->refresh();
}

void main_scanner_window::disconnect_clear() {
    if (log_level >= 2)
        log_printf("main_scanner_window::disconnect_clear()\n");
    // Clears nothing itself; it reruns update so the display choice and status bar follow the
    // emptied model.
    update();
}

void main_scanner_window::zoom_in() {
    // The zoom target may differ from the shown display. close_orbit() and starport() make the 3D
    // display if needed, and one without OpenGL falls through to the log.
    const scanner_display target = zoom_target(model_);
    if (target == scanner_display::interstellar) {
        star_map_->zoom_in();
        return;
    }
    if (target == scanner_display::close_orbit && close_orbit()) {
        close_orbit_->zoom_in();
        return;
    }
    if (target == scanner_display::starport && starport()) {
        starport_->zoom_in();
        return;
    }
    if (log_level >= 2)
        log_printf("main_scanner_window::zoom_in() - the %s display does not zoom.\n",
                   scanner_display_name(target));
}

void main_scanner_window::zoom_out() {
    const scanner_display target = zoom_target(model_);
    if (target == scanner_display::interstellar) {
        star_map_->zoom_out();
        return;
    }
    if (target == scanner_display::close_orbit && close_orbit()) {
        close_orbit_->zoom_out();
        return;
    }
    if (target == scanner_display::starport && starport()) {
        starport_->zoom_out();
        return;
    }
    if (log_level >= 2)
        log_printf("main_scanner_window::zoom_out() - the %s display does not zoom.\n",
                   scanner_display_name(target));
}

void main_scanner_window::set_pixels_per_ly(int pixels_per_ly) {
    star_map_->set_pixels_per_ly(pixels_per_ly);
}

int main_scanner_window::pixels_per_ly() const {
    return star_map_->view().pixels_per_ly();
}

// Example: three rows with a 14-pixel glyph give 42 pixels.
int main_scanner_window::status_bar_height() const {
    return status_rows_ * glyph_a_height();
}

int main_scanner_window::wanted_status_rows(int width) const {
    const velk_font* font = get_button_font();
    // Without a font, or at 100 % or less, the bar has three rows plus one per extra line. The
    // null checks cover a call made before the status bar exists.
    if (!font || display_text_scale_percent() <= 100)
        return 3 + (status_bar_ ? int(status_bar_->extra_lines().size()) : 0);
    // Above 100 %, status_bar_rows says how many rows the current texts need at this width.
    return status_bar_rows(status_bar_ ? status_bar_->shown_text() : compute_status_bar_text(model_), *font,
                           width);
}

void main_scanner_window::size_changed(bool) {
    const wxSize size = GetClientSize();
    // The row count comes first because the layout's rectangles depend on it.
    status_rows_ = wanted_status_rows(std::max(0, size.GetWidth() - 2));
    const scanner_window_layout layout =
        compute_scanner_window_layout(size.GetWidth(), size.GetHeight(), glyph_a_height(), status_rows_);
    status_bar_->set_position_and_size(layout.status_x, layout.status_y, layout.status_width,
                                       layout.status_height);
    // Only made displays are placed here; a 3D display made later is placed by made_display.
    for (wxWindow* display : displays_)
        if (display)
            place_display(display);
    refresh();
}

void main_scanner_window::place_display(wxWindow* display) {
    const wxSize size = GetClientSize();
    const scanner_window_layout layout =
        compute_scanner_window_layout(size.GetWidth(), size.GetHeight(), glyph_a_height(), status_rows_);
    place(display, layout.display_x, layout.display_y, layout.display_width, layout.display_height);
}

void main_scanner_window::draw(velk_bitmap& bitmap) {
    // The window's own paint depends on the status bar height and the theme's accent colour.
    paint_scanner_window(bitmap, status_bar_height(), get_button_theme().colors[theme_accent]);
}

void main_scanner_window::on_focus(wxFocusEvent& event) {
    // Unless keyboard_here_ is set, focus that lands on the scanner goes straight back to the
    // input line; Skip lets wx finish its default focus handling.
    if (focus_back_ && !keyboard_here_)
        focus_back_();
    event.Skip();
}
