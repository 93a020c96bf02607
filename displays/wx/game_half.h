#pragma once
// The game half of the main window: the control-change column at the left, the scanner tabs beside
// it, what refreshes both after each change of the game model, and the command output the server
// sends back to a tab by its id. The main window creates it over its game model, places it, and
// hands it the model's changes; what is shown where is decided here.

#include <functional>
#include <memory>
#include <string_view>

#include "displays/wx/game_display_refresher.h"

class control_change_window;
class game_model;
class game_server_port;
class main_scanner_window;
class main_tabbed_display;
class velk_bitmap;
class wxWindow;

struct game_half_links {
    // The keyboard focus back to the main input line.
    std::function<void()> focus_back;
    // The same after a control-change button, which also returns the main text to its bottom.
    std::function<void()> column_focus_back;
    // What the main window paints behind its children (may answer null).
    std::function<const velk_bitmap*()> backdrop;
    // Every scale the player picks on either star map.
    std::function<void(int pixels_per_ly)> star_map_scale;
};

class game_half {
  public:
    game_half(wxWindow* parent, game_model& model, game_server_port* port, game_half_links links);
    ~game_half();
    game_half(const game_half&) = delete;
    game_half& operator=(const game_half&) = delete;

    // What refreshes the windows after each change of the model.
    game_model_listener& model_listener() { return *refresher_; }

    control_change_window* column() const { return column_; }
    main_tabbed_display* tabs() const { return tabs_.get(); }
    // The scanner window of the "Main Window" tab.
    main_scanner_window* scanner() const;

    void place(int column_x, int column_y, int column_width, int column_height, int tabs_x, int tabs_y,
               int tabs_width, int tabs_height);
    // The main window's backdrop changed: the windows that paint it behind themselves repaint.
    void backdrop_changed();

    // Shows `text` in the output area of the tab whose id is `tab_id`; logs and drops it when none of
    // these tabs has that id. False when dropped.
    bool show_command_output(std::string_view tab_id, std::string_view text);

  private:
    control_change_window* column_;  // a child of the parent window, destroyed with it
    std::unique_ptr<main_tabbed_display> tabs_;
    std::unique_ptr<game_display_refresher> refresher_;
};
