/*
 * Keeps one box per owner pointer in a vector and bumps the generation only when the set of boxes
 * really changes, so a cache waiting on the generation wakes only on movement. Distance scans
 * every box in turn.
 */
#include "game/cache_views.h"

#include <algorithm>

void cache_views::set(const void* owner, const cache_view_box& box) {
    for (auto& [who, held] : boxes_)
        if (who == owner) {
            // Setting an equal box again, as on a repaint without scrolling, leaves the generation
            // unchanged.
            if (!(held == box)) {
                held = box;
                generation_++;
            }
            return;
        }
    boxes_.emplace_back(owner, box);
    generation_++;
}

void cache_views::drop(const void* owner) {
    const auto gone = std::remove_if(boxes_.begin(), boxes_.end(),
                                     [owner](const auto& entry) { return entry.first == owner; });
    if (gone != boxes_.end()) {
        boxes_.erase(gone, boxes_.end());
        generation_++;
    }
}

int64_t cache_views::distance(int32_t space, int64_t x, int64_t y, int64_t z) const {
    auto outside = [](int64_t v, int64_t low, int64_t high) {
        return v < low ? low - v : v > high ? v - high : int64_t{0};
    };
    int64_t nearest = nowhere;
    for (const auto& [who, box] : boxes_) {
        if (box.space != space)
            continue;
        // The largest per-axis gap counts. For example, box x 0..10, y 0..10, z 0..0 and point
        // (13, 4, 0) give max(3, 0, 0) = 3.
        nearest = std::min(nearest, std::max({outside(x, box.x0, box.x1), outside(y, box.y0, box.y1),
                                              outside(z, box.z0, box.z1)}));
    }
    return nearest;
}
