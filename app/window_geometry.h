// Where the main window opens: the size, position and maximised state kept from the last run, put
// back onto a screen that exists now (a monitor may have gone, or shrunk), and never below the
// window's minimum size.
#pragma once

#include <vector>

#include "config/system_config.h"

struct screen_area {
    int x = 0, y = 0, width = 0, height = 0;  // the work area (without panels)
};

struct window_placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
    bool operator==(const window_placement&) const = default;
};

// The placement for `saved` on `screens` (the first is the primary); false when nothing was saved
// or there is no screen, and the window keeps the size it was made with.
bool place_saved_window(const saved_window_geometry& saved, const std::vector<screen_area>& screens,
                        int min_width, int min_height, window_placement* out);

// A first start (nothing saved): the window as made (`width` x `height`, its frame included) but no
// larger than the primary screen's work area, centred on it, so that all of it shows. False when
// there is no screen.
bool place_new_window(const std::vector<screen_area>& screens, int width, int height, int min_width,
                      int min_height, window_placement* out);
