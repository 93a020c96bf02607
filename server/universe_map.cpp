/*
 * Generates the whole star map from one seed at construction, then answers read-only queries on
 * cell words and fluxes. The constructor fills every cell from its own random draws and overwrites
 * the showcase block. It then places random fluxes that must avoid filled and showcase cells, and
 * appends the showcase's fluxes, so this call order decides which writes win. Every cell goes
 * through word, which does no range check, so public readers test contains first.
 * visible_cell_word hides what an incomplete scan would not reveal, and the sector queries serve
 * 16x16 blocks of it.
 */
#include "server/universe_map.h"

#include "server/world_random.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Scans the cell's 16x16 region and its eight neighbours; each holds one centre with chance one in
// three and size 3 to 8, and distance is the larger axis gap. Example: size 6 gives level 2 or 3
// at distance 2 (4 < 6), level 1 at 3 to 6 and none beyond. The highest level wins, so the result
// fits two bits.
uint32_t nebula_level(uint64_t seed, int universe, int x, int y, int colour) {
    // Nebulae are blobs around a few centres per 16x16 region, so they look like clouds, not noise.
    uint32_t best = 0;
    for (int rx = x / 16 - 1; rx <= x / 16 + 1; ++rx) {
        for (int ry = y / 16 - 1; ry <= y / 16 + 1; ++ry) {
            world_rng rng(world_hash(seed, 7000 + colour, universe, rx, ry));
            if (rng.below(3) != 0)
                continue;
            int cx = rx * 16 + rng.below(16);
            int cy = ry * 16 + rng.below(16);
            int size = 3 + rng.below(6);
            int distance = std::max(std::abs(cx - x), std::abs(cy - y));
            if (distance > size)
                continue;
            uint32_t level = distance * 2 < size ? 2u + static_cast<uint32_t>(rng.below(2)) : 1u;
            best = std::max(best, level);
        }
    }
    return best;
}

// Cells within 12 steps of home on both axes are always fully scanned; elsewhere one draw covers
// each 4x4 block, and visible_cell_word treats the value 3 like a partial scan.
uint32_t scan_state_for(uint64_t seed, int universe, int x, int y) {
    const map_cell home = universe_map::home_system;
    if (universe == home.universe && std::abs(x - home.x) <= 12 && std::abs(y - home.y) <= 12)
        return cell_bits::scan_complete;
    switch (world_hash(seed, 8000, universe, x / 4, y / 4) % 4) {
        case 0:
            return cell_bits::scan_unexplored;
        case 1:
            return cell_bits::scan_partial;
        case 2:
            return 3;
        default:
            return cell_bits::scan_complete;
    }
}

}  // namespace

universe_map::universe_map(uint64_t seed)
    : words(static_cast<size_t>(universe_count) * cells_per_side * cells_per_side, 0) {
    generate_cells(seed);
    // Showcase cells exist before place_flux runs, yet its links are appended last, so fluxes
    // lists the home link, then the random links, then these three.
    std::vector<flux_link> showcase_fluxes = place_showcase();
    generate_fluxes(seed);
    fluxes.insert(fluxes.end(), showcase_fluxes.begin(), showcase_fluxes.end());
}

bool universe_map::contains(int universe, int x, int y) const {
    return universe >= first_universe && universe < first_universe + universe_count && x >= 0 &&
           x < cells_per_side && y >= 0 && y < cells_per_side;
}

uint32_t& universe_map::word(int universe, int x, int y) {
    // Universe-major, then row, then column: universe 2, x 3, y 1 gives (1*64 + 1)*64 + 3 = 4163.
    size_t index = (static_cast<size_t>(universe - first_universe) * cells_per_side + y) * cells_per_side + x;
    return words[index];
}

uint32_t universe_map::cell_word(int universe, int x, int y) const {
    if (!contains(universe, x, y))
        return 0;
    return const_cast<universe_map*>(this)->word(universe, x, y);
}

uint32_t universe_map::visible_cell_word(int universe, int x, int y) const {
    uint32_t value = cell_word(universe, x, y);
    // Unexplored cells read 0, hiding stars, nebulae and flux ends alike; scan states 1 and 3
    // clear only bits 6 and 7, which hold a star's mass type or a flux end's scheme.
    uint32_t scan = (value >> cell_bits::scan_shift) & 3;
    if (scan == cell_bits::scan_unexplored)
        return 0;
    if (scan != cell_bits::scan_complete)
        value &= ~(3u << cell_bits::mass_shift);
    return value;
}

int universe_map::star_type_at(int universe, int x, int y) const {
    uint32_t content = cell_word(universe, x, y) & cell_bits::content_mask;
    return content >= 1 && content <= 9 ? static_cast<int>(content) : 0;
}

void universe_map::generate_cells(uint64_t seed) {
    for (int universe = first_universe; universe < first_universe + universe_count; ++universe) {
        for (int y = 0; y < cells_per_side; ++y) {
            for (int x = 0; x < cells_per_side; ++x) {
                world_rng rng(world_hash(seed, 1000, universe, x, y));
                uint32_t value = 0;
                // Out of 1000: under 90 gives a star of type 1 to 9 (9%), 90 to 109 a dead zone
                // (2%), and the rest is empty space; only stars get a mass type.
                int roll = rng.below(1000);
                if (roll < 90)
                    value = 1 + static_cast<uint32_t>(rng.below(9));
                else if (roll < 110)
                    value = cell_bits::dead_zone;
                if (value >= 1 && value <= 9)
                    value |= static_cast<uint32_t>(rng.below(4)) << cell_bits::mass_shift;
                value |= nebula_level(seed, universe, x, y, 0) << cell_bits::red_nebula_shift;
                value |= nebula_level(seed, universe, x, y, 1) << cell_bits::green_nebula_shift;
                value |= nebula_level(seed, universe, x, y, 2) << cell_bits::blue_nebula_shift;
                value |= scan_state_for(seed, universe, x, y) << cell_bits::scan_shift;
                word(universe, x, y) = value;
            }
        }
    }
    // Home keeps its nebula and scan bits but becomes type 5 with mass type 1, whatever was
    // rolled.
    uint32_t& home = word(home_system.universe, home_system.x, home_system.y);
    home = (home & ~(cell_bits::content_mask | (3u << cell_bits::mass_shift))) | 5u |
           (1u << cell_bits::mass_shift);
}

// Each of up to 50 attempts draws both ends from a generator keyed by index and attempt. An
// attempt is rejected in three cases: the ends share a universe and lie under 8 steps apart
// (Manhattan), either end has content, which also keeps fluxes off each other's ends, or either
// end lies in the showcase. After 50 rejections nothing is placed and false is returned.
bool universe_map::place_flux(uint64_t seed, int index, int universe_a, int universe_b, uint32_t scheme) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        world_rng rng(world_hash(seed, 2000, index, attempt));
        flux_link link{rng.below(cells_per_side), rng.below(cells_per_side), universe_a,
                       rng.below(cells_per_side), rng.below(cells_per_side), universe_b};
        if (link.z1 == link.z2 && std::abs(link.x1 - link.x2) + std::abs(link.y1 - link.y2) < 8)
            continue;
        uint32_t& a = word(link.z1, link.x1, link.y1);
        uint32_t& b = word(link.z2, link.x2, link.y2);
        if ((a & cell_bits::content_mask) != 0 || (b & cell_bits::content_mask) != 0 ||
            in_showcase(link.z1, link.x1, link.y1) || in_showcase(link.z2, link.x2, link.y2))
            continue;
        for (uint32_t* end : {&a, &b})
            *end = (*end & ~(cell_bits::content_mask | (3u << cell_bits::mass_shift))) | cell_bits::flux_end |
                   (scheme << cell_bits::mass_shift);
        fluxes.push_back(link);
        return true;
    }
    return false;
}

void universe_map::generate_fluxes(uint64_t seed) {
    int index = 0;
    // A flux that starts near home so a new player finds one quickly.
    uint32_t& near_home = word(home_system.universe, home_system.x + 3, home_system.y + 2);
    // Written without place_flux's checks, so whatever was generated at (11, 10) in universe 1 and
    // at (40, 40) in universe 2 is replaced; both ends use scheme 2.
    near_home = (near_home & ~(cell_bits::content_mask | (3u << cell_bits::mass_shift))) |
                cell_bits::flux_end | (2u << cell_bits::mass_shift);
    flux_link home_link{home_system.x + 3,       home_system.y + 2, home_system.universe, 40, 40,
                        home_system.universe + 1};
    uint32_t& far_end = word(home_link.z2, home_link.x2, home_link.y2);
    far_end = (far_end & ~(cell_bits::content_mask | (3u << cell_bits::mass_shift))) | cell_bits::flux_end |
              (2u << cell_bits::mass_shift);
    fluxes.push_back(home_link);
    // index rises on every call, placed or not, so each flux has its own draws: six scheme 1
    // fluxes within each universe, then three scheme 2 fluxes from universe 1 to 2.
    for (int universe = first_universe; universe < first_universe + universe_count; ++universe)
        for (int n = 0; n < 6; ++n) place_flux(seed, index++, universe, universe, 1);
    for (int n = 0; n < 3; ++n) place_flux(seed, index++, first_universe, first_universe + 1, 2);
}

// A block of hand-placed cells north-east of home with one of every kind the star map draws, so a
// player (and a screenshot) finds them side by side: stars of the nine types, nebulae of each colour
// and level, dead zones, partial scans and flux ends of the three colour schemes. Random fluxes keep
// out of it (they are placed after it and avoid its cells); its own three fluxes lead to a cell
// inside it, far across the universe and into the next universe.
std::vector<flux_link> universe_map::place_showcase() {
    using namespace cell_bits;
    const map_cell s = showcase_origin;
    const uint32_t scanned = scan_complete << scan_shift;
    // The whole 12x9 block first becomes fully scanned empty space, discarding generated stars and
    // nebulae. The calls below fill rows 8, 6 and 4 counted from the origin, and the flux loop
    // marks cells in rows 2 and 0.
    for (int y = 0; y < showcase_height; ++y)
        for (int x = 0; x < showcase_width; ++x) word(s.universe, s.x + x, s.y + y) = scanned;
    auto set = [&](int x, int y, uint32_t value) { word(s.universe, s.x + x, s.y + y) = value; };
    for (int type = 1; type <= 9; ++type)
        set(type - 1, 8, scanned | static_cast<uint32_t>(type) | static_cast<uint32_t>((type - 1) % 4) << mass_shift);
    // Colour c at level l goes to x = 3c + l - 1, so red fills x 0 to 2, green 3 to 5 and blue 6
    // to 8.
    for (int colour = 0; colour < 3; ++colour)
        for (uint32_t level = 1; level <= 3; ++level)
            set(colour * 3 + static_cast<int>(level) - 1, 6, scanned | level << (red_nebula_shift + 2 * colour));
    set(9, 6, scanned | 1u << red_nebula_shift | 2u << green_nebula_shift | 3u << blue_nebula_shift);
    set(10, 6, scanned | 3u << red_nebula_shift | 3u << green_nebula_shift | 3u << blue_nebula_shift);
    set(11, 6, scanned | 5u | 2u << blue_nebula_shift);  // a star inside a nebula
    for (int x = 0; x < 3; ++x) set(x, 4, scanned | dead_zone);
    set(3, 4, scan_partial << scan_shift);
    set(4, 4, 3u << scan_shift);
    set(5, 4, scan_partial << scan_shift | 2u << red_nebula_shift);
    set(6, 4, scan_partial << scan_shift | 7u | 2u << mass_shift);  // partly scanned: mass type hidden
    set(7, 4, 0);
    set(8, 4, 0);
    const flux_link links[3] = {
        {s.x, s.y + 2, s.universe, s.x + 10, s.y, s.universe},            // a wormhole inside the block
        {s.x + 3, s.y + 2, s.universe, 50, 54, s.universe},               // a long one
        {s.x + 6, s.y + 2, s.universe, 30, 30, s.universe + 1},           // into the next universe
    };
    for (uint32_t scheme = 0; scheme < 3; ++scheme) {
        const flux_link& link = links[scheme];
        // Each link's index is its colour scheme. The far ends at (50, 54) and in universe 2 lie
        // outside the block, but they are already flux ends, so the random fluxes placed next
        // avoid them.
        for (uint32_t* end : {&word(link.z1, link.x1, link.y1), &word(link.z2, link.x2, link.y2)})
            *end = (*end & ~(content_mask | (3u << mass_shift))) | flux_end | (scheme << mass_shift);
    }
    return {links, links + 3};
}

bool universe_map::in_showcase(int universe, int x, int y) {
    const map_cell s = showcase_origin;
    return universe == s.universe && x >= s.x && x < s.x + showcase_width && y >= s.y && y < s.y + showcase_height;
}

bool universe_map::sector_cells(int universe, int x0, int y0, std::vector<uint32_t>* cells) const {
    // Only origins that are multiples of 16 inside the map pass, so 0, 16, 32 or 48 on each axis;
    // on false, cells is left untouched.
    if (x0 % sector_side != 0 || y0 % sector_side != 0 || !contains(universe, x0, y0))
        return false;
    cells->clear();
    cells->reserve(sector_side * sector_side);
    for (int y = 0; y < sector_side; ++y)
        for (int x = 0; x < sector_side; ++x) cells->push_back(visible_cell_word(universe, x0 + x, y0 + y));
    return true;
}

std::vector<flux_link> universe_map::fluxes_touching_sector(int universe, int x0, int y0) const {
    auto inside = [&](int x, int y, int z) {
        return z == universe && x >= x0 && x < x0 + sector_side && y >= y0 && y < y0 + sector_side;
    };
    std::vector<flux_link> result;
    for (const flux_link& link : fluxes)
        if (inside(link.x1, link.y1, link.z1) || inside(link.x2, link.y2, link.z2))
            result.push_back(link);
    return result;
}

const flux_link* universe_map::flux_at(int universe, int x, int y) const {
    // Returns the first link in list order with an end here, as a pointer into fluxes.
    for (const flux_link& link : fluxes)
        if ((link.z1 == universe && link.x1 == x && link.y1 == y) ||
            (link.z2 == universe && link.x2 == x && link.y2 == y))
            return &link;
    return nullptr;
}
