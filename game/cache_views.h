#pragma once
// Where the displays look into a cache, so that a cache at its limit can drop what lies farthest
// from every view and keep what is on screen. A display sets its box on every paint and drops it
// when it goes away; `generation` changes whenever a box does, so a cache that found no room can
// wait for the views to move before it looks again.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

struct cache_view_box {
    int32_t space = 0;  // the universe of a star map, the claim of a mining view
    int64_t x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;  // inclusive
    bool operator==(const cache_view_box&) const = default;
};

class cache_views {
  public:
    static constexpr int64_t nowhere = std::numeric_limits<int64_t>::max();

    void set(const void* owner, const cache_view_box& box);
    void drop(const void* owner);
    // How far (x, y, z) in `space` lies outside the nearest box, the largest of the three axes'
    // distances: 0 inside a box, `nowhere` when no box looks into that space.
    int64_t distance(int32_t space, int64_t x, int64_t y, int64_t z) const;
    uint64_t generation() const { return generation_; }
    bool empty() const { return boxes_.empty(); }

  private:
    std::vector<std::pair<const void*, cache_view_box>> boxes_;
    uint64_t generation_ = 0;
};
