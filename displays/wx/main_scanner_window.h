#pragma once
// The scanner window of the "Main Window" tab: a three-line status bar over whichever game display the
// player's situation calls for (displays/scanner_display_choice.h), framed in the theme's accent.

#include <functional>
#include <string>
#include <vector>

#include "displays/scanner_display_choice.h"
#include "displays/status_bar_text.h"
#include "widgets/wx/velk_embedded_window.h"

class close_orbit_display;
class game_model;
class game_server_port;
class interstellar_scanner_display;
class starport_display;

// The status bar is read-only text to a screen reader, named "Status"; its description is what
// Ctrl+Shift+L says (handed in by whoever knows it), made anew at each drawing.
class main_scanner_status_bar : public velk_embedded_window {
  public:
    main_scanner_status_bar(wxWindow* parent, const wxString& name, const game_model& model);
    void draw(velk_bitmap& bitmap) override;
    void button_font_changed() override { refresh(); }
    // The lines under the game's (the player's scripts').
    void set_extra_lines(std::vector<status_extra_line> lines) { extra_ = std::move(lines); }
    const std::vector<status_extra_line>& extra_lines() const { return extra_; }
    void set_spoken_text(std::function<std::string()> spoken) { spoken_ = std::move(spoken); }
    // The game's lines and the extra ones.
    status_bar_text shown_text() const;

  private:
    const game_model& model_;
    std::vector<status_extra_line> extra_;
    std::function<std::string()> spoken_;
    std::string described_;
};

class main_scanner_window : public velk_embedded_window {
  public:
    // focus_back: gives the keyboard focus to the main input line; port: where the displays send
    // what the player asks for (a course set on the star map).
    main_scanner_window(wxWindow* parent, const wxString& name, game_model& model, game_server_port* port,
                        std::function<void()> focus_back);

    // Refreshes the status bar and shows the display for the current situation.
    void update();
    // Lines under the game's status lines (the scripts'); the bar grows a row for each.
    void set_extra_status_lines(std::vector<status_extra_line> lines);
    void disconnect_clear();
    scanner_display shown_display() const { return shown_; }
    // The map-size commands; they change the scale of what is shown, not the window.
    void zoom_in();
    void zoom_out();
    // The star map's scale (the character setting, after a configuration is loaded).
    void set_pixels_per_ly(int pixels_per_ly);
    int pixels_per_ly() const;
    interstellar_scanner_display* star_map() const { return star_map_; }
    // The tab id the close-orbit display's commands carry.
    void set_command_context(const std::string& tab_id);

    void draw(velk_bitmap& bitmap) override;
    void size_changed(bool bitmap_recreated) override;
    void button_font_changed() override { size_changed(false); }
    void theme_changed() override { refresh(); }

    main_scanner_status_bar* status_bar() const { return status_bar_; }
    // The owner-drawn display for a situation; null for the 3D views, which are OpenGL windows.
    velk_embedded_window* display(scanner_display which) const;
    // Any display's window, the 3D views included.
    wxWindow* display_window(scanner_display which) const;
    // Null when this display offers no OpenGL (an empty window with a line saying so stands there).
    // The 3D views are made on first use: here, or when the window first shows or asks for them.
    close_orbit_display* close_orbit() const;
    starport_display* starport() const;

    // While the keyboard is in the spoken scanner list the window holds the toolkit's focus for it
    // (a screen reader then announces the scanner, not the input line); otherwise a focus that lands
    // here goes back to the input line.
    void set_keyboard_here(bool here) { keyboard_here_ = here; }

  private:
    void on_focus(wxFocusEvent& event);
    int status_bar_height() const;
    // The rows the status bar needs for the model's texts at this width in the button font.
    int wanted_status_rows(int width) const;

    game_model& model_;
    std::function<void()> focus_back_;
    bool keyboard_here_ = false;
    main_scanner_status_bar* status_bar_ = nullptr;
    wxWindow* make_3d_display(bool close_orbit, const wxString& name, game_server_port* port);
    // The display at this index of displays_, made first if it is a 3D view not made yet.
    wxWindow* made_display(size_t index) const;
    void place_display(wxWindow* display);

    game_server_port* port_ = nullptr;
    std::string command_context_;
    // In the order of scanner_display after `none`; the 3D views are null until made.
    mutable std::vector<wxWindow*> displays_;
    close_orbit_display* close_orbit_ = nullptr;
    starport_display* starport_ = nullptr;
    scanner_display shown_ = scanner_display::none;
    interstellar_scanner_display* star_map_ = nullptr;
    int status_rows_ = 3;  // as last laid out
};
