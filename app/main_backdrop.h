// What the main window paints behind its children: the themed background (style and colours from
// the character's theme), and over it the logo with the game's web host under it, in one column at
// the right edge. The background is redrawn only when the size grows past it or the theme changes;
// the backdrop is composed once per size and converted once for the screen, because GTK repaints the
// window whenever a child changes and converting the client area each time cost more than the
// children did.
#pragma once

#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "widgets/core/velk_bitmap.h"

class velk_font;
class wxDC;

class main_backdrop {
  public:
    main_backdrop();
    ~main_backdrop();
    main_backdrop(const main_backdrop&) = delete;
    main_backdrop& operator=(const main_backdrop&) = delete;

    // The background for a client area of this size in the theme's style and colour.
    void redraw(int width, int height, int style, int color);
    // The background with the logo and `web_host`, for a client area of this size; true when it
    // changed (the windows that paint it behind themselves repaint).
    bool compose(int width, int height, const std::string& web_host);
    // Draws the composed backdrop (nothing before the first compose).
    void paint(wxDC& dc);

    bool drawn() const { return background_drawn_; }
    // The backdrop as composed, or null before the first background.
    const velk_bitmap* backdrop() const { return background_drawn_ ? &backdrop_ : nullptr; }
    // A point of the client area on the logo or the host under it.
    bool logo_hit(const wxPoint& at) const;

  private:
    velk_bitmap background_{1, 1};
    velk_bitmap backdrop_{1, 1};  // the background with the logo, as painted
    wxBitmap backdrop_screen_;    // backdrop_ converted once for the screen
    bool backdrop_stale_ = true;
    bool background_drawn_ = false;
    int background_style_ = -1;
    int background_color_ = -1;
    wxRect logo_area_;
    std::unique_ptr<velk_font> host_font_;  // the web host's name, at the display text scale
};
