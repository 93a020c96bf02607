#pragma once
// The star map's 32-bit cell words as the sector cache holds them, and the colours the map draws
// them in. A word of 0 is a cell nobody has scanned (or whose sector has not arrived yet).
//
//   bits 0-3   content: 0 empty, 1..9 a star of that type, 14 dead zone, 15 flux end
//   bits 6-7   mass type 0..3 ("I".."IV"); on a flux end, its colour scheme
//   bits 8-13  red, green and blue nebula levels: 1 thin, 2 or 3 thick
//   bits 24-25 scan state: 0 unexplored, 2 scanned, 1 or 3 partially scanned
//
// Every other bit is ignored, so any word decodes to something drawable.

#include <cstdint>

#include "widgets/core/velk_color.h"

namespace star_map_cell {

constexpr int content_dead_zone = 14;
constexpr int content_flux_end = 15;

inline int content(uint32_t word) {
    return int(word & 15u);
}
inline bool is_star(uint32_t word) {
    return content(word) >= 1 && content(word) <= 9;
}
inline int mass_type(uint32_t word) {
    return int((word >> 6) & 3u);
}
inline int red_level(uint32_t word) {
    return int((word >> 8) & 3u);
}
inline int green_level(uint32_t word) {
    return int((word >> 10) & 3u);
}
inline int blue_level(uint32_t word) {
    return int((word >> 12) & 3u);
}
inline bool has_nebula(uint32_t word) {
    return (word & 0x3f00u) != 0;
}
inline int scan_state(uint32_t word) {
    return int((word >> 24) & 3u);
}

// The cell's own colour, before symbols: the gradients of the map blend between these.
inline velk_color background(uint32_t word) {
    if (word == 0)
        return {64, 0, 64};
    if (content(word) == content_dead_zone)
        return {32, 32, 192};
    if (scan_state(word) == 1)
        return has_nebula(word) ? velk_color(48, 32, 48) : velk_color(48, 0, 48);
    return {red_level(word) * 64, green_level(word) * 64, blue_level(word) * 64};
}

struct flux_colors {
    velk_color dark, middle, light;
};

// By the flux end's scheme bits (the mass-type bits).
inline flux_colors flux_scheme(uint32_t word) {
    switch (mass_type(word)) {
        case 1:
            return {{48, 48, 128}, {96, 96, 255}, {187, 221, 255}};
        case 2:
            return {{96, 48, 48}, {192, 96, 96}, {255, 192, 128}};
        default:
            return {{64, 64, 64}, {128, 128, 128}, {255, 255, 255}};
    }
}

constexpr velk_color flux_line_color{0, 255, 255};

// The keyboard's cell cursor: pale yellow lines edged in black. Whatever the map draws beneath, one
// of the two keeps a readable contrast (black reads on everything lighter than 17.5 % luminance, the
// pale yellow on everything darker than about 17.9 %), where a single colour would vanish on some
// nebula; a stronger yellow would leave a gap between the two.
constexpr velk_color cursor_light{255, 255, 224};
constexpr velk_color cursor_dark{0, 0, 0};

}  // namespace star_map_cell
