#pragma once
// The interstellar star map: a fixed number of stacked universes, each a square of cells whose 32-bit words
// use the layout the client's star map decodes, plus the fluxes that join pairs of cells.
#include <cstdint>
#include <vector>

namespace cell_bits {
inline constexpr uint32_t content_mask = 0xF;
inline constexpr uint32_t dead_zone = 14;
inline constexpr uint32_t flux_end = 15;
inline constexpr int mass_shift = 6;
inline constexpr int red_nebula_shift = 8;
inline constexpr int green_nebula_shift = 10;
inline constexpr int blue_nebula_shift = 12;
inline constexpr int scan_shift = 24;
inline constexpr uint32_t scan_unexplored = 0;
inline constexpr uint32_t scan_partial = 1;
inline constexpr uint32_t scan_complete = 2;
}  // namespace cell_bits

struct flux_link {
    int x1 = 0, y1 = 0, z1 = 0;
    int x2 = 0, y2 = 0, z2 = 0;
};

struct map_cell {
    int universe = 0, x = 0, y = 0;
    bool operator==(const map_cell&) const = default;
};

class universe_map {
  public:
    static constexpr int first_universe = 1;
    static constexpr int universe_count = 2;
    static constexpr int cells_per_side = 64;
    static constexpr int sector_side = 16;
    // Every player's company starts here; the cell always holds a G star with a starport.
    static constexpr map_cell home_system{1, 8, 8};
    // A block of hand-placed cells with one of every kind the star map shows (see place_showcase).
    static constexpr map_cell showcase_origin{1, 16, 13};
    static constexpr int showcase_width = 12, showcase_height = 9;
    static bool in_showcase(int universe, int x, int y);

    explicit universe_map(uint64_t seed);

    bool contains(int universe, int x, int y) const;
    // The true cell word (0 outside the map).
    uint32_t cell_word(int universe, int x, int y) const;
    // The word as a player's scanner sees it: unexplored cells read 0, partly scanned ones hide mass type.
    uint32_t visible_cell_word(int universe, int x, int y) const;
    int star_type_at(int universe, int x, int y) const;
    // 256 visible words of the sector whose origin is (x0, y0), index y*16 + x; false for an unknown sector.
    bool sector_cells(int universe, int x0, int y0, std::vector<uint32_t>* cells) const;
    std::vector<flux_link> fluxes_touching_sector(int universe, int x0, int y0) const;
    // The flux with an end at this cell, or null.
    const flux_link* flux_at(int universe, int x, int y) const;
    const std::vector<flux_link>& all_fluxes() const { return fluxes; }

  private:
    uint32_t& word(int universe, int x, int y);
    void generate_cells(uint64_t seed);
    void generate_fluxes(uint64_t seed);
    bool place_flux(uint64_t seed, int index, int universe_a, int universe_b, uint32_t scheme);
    // Writes the showcase's cells and returns its fluxes, which join the list after the random ones.
    std::vector<flux_link> place_showcase();

    std::vector<uint32_t> words;
    std::vector<flux_link> fluxes;
};
