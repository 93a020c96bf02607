// The main window's size, position and maximised state, kept in the system configuration from run to
// run: put back at start-up (on a screen that still exists), and held there through the first second
// while the window manager places the window where it likes.
#pragma once

#include <wx/gdicmn.h>

class client_settings;
class wxTopLevelWindow;

class window_geometry_keeper {
  public:
    window_geometry_keeper(wxTopLevelWindow& window, client_settings& settings)
        : window_(window), settings_(settings) {}

    // After every move and resize: the rectangle the window has when neither maximised nor minimised.
    void note_placement();
    void save();
    void restore();
    // Every tick through the first second after start: moves the window back where it was saved if
    // the window manager placed it elsewhere.
    void tick();

  private:
    wxTopLevelWindow& window_;
    client_settings& settings_;
    wxRect normal_rect_;  // the window's rectangle when last neither maximised nor minimised
    wxPoint position_after_show_ = wxDefaultPosition;  // where the saved geometry puts the window
    int position_ticks_left_ = 0;                      // ticks left to see that it got there
};
