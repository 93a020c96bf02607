#include "app/window_geometry_keeper.h"

#include <algorithm>
#include <vector>

#include <wx/display.h>
#include <wx/toplevel.h>

#include "app/client_settings.h"
#include "app/window_geometry.h"
#include "foundation/log.h"

namespace {
constexpr int MIN_CLIENT_WIDTH = 480;
}  // namespace

void window_geometry_keeper::note_placement() {
    if (!window_.IsMaximized() && !window_.IsIconized()) {
        normal_rect_ = window_.GetRect();
    }
}

void window_geometry_keeper::save() {
    if (window_.IsIconized()) {
        return;
    }
    saved_window_geometry geometry;
    wxRect rect = window_.IsMaximized() || normal_rect_.IsEmpty() ? normal_rect_ : window_.GetRect();
    if (rect.IsEmpty()) {
        rect = window_.GetRect();
    }
    geometry.x = rect.x;
    geometry.y = rect.y;
    geometry.width = rect.width;
    geometry.height = rect.height;
    geometry.maximized = window_.IsMaximized();
    settings_.keep_window_geometry(geometry);
}

void window_geometry_keeper::restore() {
    std::vector<screen_area> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxRect area = wxDisplay(i).GetClientArea();
        screen_area screen{area.x, area.y, area.width, area.height};
        if (wxDisplay(i).IsPrimary()) {
            screens.insert(screens.begin(), screen);
        } else {
            screens.push_back(screen);
        }
    }
    wxSize border = window_.GetSize() - window_.GetClientSize();
    wxSize minimum = window_.GetMinSize();
    window_placement placed;
    const int min_width = std::max(minimum.x, MIN_CLIENT_WIDTH + border.x);
    const int min_height = std::max(minimum.y, 1);
    if (!place_saved_window(settings_.window_geometry(), screens, min_width, min_height, &placed) &&
        !place_new_window(screens, window_.GetSize().x, window_.GetSize().y, min_width, min_height,
                          &placed)) {
        return;
    }
    if (log_level > 1) {
        log_printf("velk_mw::restore_window_geometry() - %d,%d %dx%d%s\n", placed.x, placed.y, placed.width,
                   placed.height, placed.maximized ? " maximised" : "");
    }
    window_.SetSize(placed.x, placed.y, placed.width, placed.height);
    normal_rect_ = wxRect(placed.x, placed.y, placed.width, placed.height);
    // A position given before the window is shown is not kept under every window manager (GTK's
    // frames come up where the manager puts new windows): it is given again once the window shows.
    position_after_show_ = wxPoint(placed.x, placed.y);
    position_ticks_left_ = 50;
    if (placed.maximized) {
        window_.Maximize(true);
    }
}

void window_geometry_keeper::tick() {
    if (position_ticks_left_ <= 0)
        return;
    --position_ticks_left_;
    if (!window_.IsShown() || window_.IsMaximized() || window_.IsIconized()) {
        position_ticks_left_ = 0;
        return;
    }
    // The manager reports where it put the window; until it is where it was saved, ask again (the
    // toolkit forgets a move to the position it believes the window already has).
    if (window_.GetPosition() != position_after_show_)
        window_.Move(position_after_show_);
}
