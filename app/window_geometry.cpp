#include "app/window_geometry.h"

#include <algorithm>

namespace {

long overlap(const saved_window_geometry& w, const screen_area& s) {
    long across = long(std::min(w.x + w.width, s.x + s.width)) - std::max(w.x, s.x);
    long down = long(std::min(w.y + w.height, s.y + s.height)) - std::max(w.y, s.y);
    return across > 0 && down > 0 ? across * down : 0;
}

}  // namespace

bool place_new_window(const std::vector<screen_area>& screens, int width, int height, int min_width,
                      int min_height, window_placement* out) {
    if (screens.empty() || screens.front().width <= 0 || screens.front().height <= 0)
        return false;
    const screen_area& screen = screens.front();
    window_placement placed;
    placed.width = std::max(min_width, std::min(width, screen.width));
    placed.height = std::max(min_height, std::min(height, screen.height));
    placed.x = screen.x + std::max(0, (screen.width - placed.width) / 2);
    placed.y = screen.y + std::max(0, (screen.height - placed.height) / 2);
    *out = placed;
    return true;
}

bool place_saved_window(const saved_window_geometry& saved, const std::vector<screen_area>& screens,
                        int min_width, int min_height, window_placement* out) {
    if (!saved.valid() || screens.empty())
        return false;
    // The screen that shows most of the window; none of them: the primary.
    const screen_area* screen = &screens.front();
    long best = 0;
    for (const screen_area& candidate : screens) {
        long shown = overlap(saved, candidate);
        if (shown > best) {
            best = shown;
            screen = &candidate;
        }
    }
    window_placement placed;
    placed.maximized = saved.maximized;
    placed.width = std::max(min_width, std::min(saved.width, screen->width));
    placed.height = std::max(min_height, std::min(saved.height, screen->height));
    // Wholly on the screen where it fits; a window larger than the screen keeps its top left corner
    // (and with it the title bar) on it.
    placed.x = std::max(screen->x, std::min(saved.x, screen->x + screen->width - placed.width));
    placed.y = std::max(screen->y, std::min(saved.y, screen->y + screen->height - placed.height));
    *out = placed;
    return true;
}
