/*
 * Builds the hover box's lines for one cell: its coordinates, an optional distance from the ship,
 * then what the sector cache's packed cell word holds (scan state, nebula levels, and a flux end,
 * star or dead zone). A flux end is looked up in the model's flux list to name its exit and the
 * exit's universe.
 */
#include "displays/star_map_text.h"

#include <cmath>
#include <cstdio>

#include "displays/star_map_cells.h"
#include "game/game_model.h"
#include "game/star_colors.h"

namespace {

// Formats up to two doubles through a 128-byte buffer; snprintf cuts a longer line short rather
// than writing past it.
void append(std::string& out, const char* format, double a, double b = 0) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b);
    out += line;
}

// The casts to long long make the arguments match the %lld conversions whatever type int64_t is on
// the platform.
void append_cell(std::string& out, const char* format, int64_t a, int64_t b) {
    char line[128];
    std::snprintf(line, sizeof line, format, static_cast<long long>(a), static_cast<long long>(b));
    out += line;
}

void append_flux(std::string& out, game_model& model, const star_map_hover& hover) {
    const flux* f = model.fluxes.find_flux(hover.x, hover.y, hover.universe);
    if (!f) {
        out += "\nUnexplored Flux";
        return;
    }
    // A flux stores two ends, and the end that is not the hovered cell is the exit. Example: hover
    // (5, 7) in universe 0 with ends (5, 7, 0) and (9, 7, 1) gives exit (9, 7) in a higher
    // universe, an "Attic Flux".
    const bool first_is_here = f->x1 == hover.x && f->y1 == hover.y && f->z1 == hover.universe;
    const int32_t far_x = first_is_here ? f->x2 : f->x1, far_y = first_is_here ? f->y2 : f->y1;
    const int32_t far_z = first_is_here ? f->z2 : f->z1;
    if (far_z < hover.universe)
        out += "\nBasement Flux";
    else if (far_z > hover.universe)
        out += "\nAttic Flux";
    else
        out += "\nWormhole / Flux";
    append_cell(out, "\nExit X: %lld  Y: %lld", far_x, far_y);
    if (far_z == hover.universe) {
        const double dx = double(far_x) - hover.x, dy = double(far_y) - hover.y;
        // The length is given only when both ends share a universe; an exit 3 cells right and 4 up
        // reads 5.0 LY.
        append(out, "\nFlux Length: %.1f LY", std::sqrt(dx * dx + dy * dy));
    }
}

}  // namespace

std::string describe_star_map_cell(game_model& model, const star_map_hover& hover) {
    using namespace star_map_cell;
    std::string out;
    append_cell(out, "XPos: %lld  YPos: %lld", hover.x, hover.y);
    if (hover.from_ship) {
        const double dx = hover.world_x - hover.ship_x, dy = hover.world_y - hover.ship_y;
        append(out, "\nDistance: %.2f", std::sqrt(dx * dx + dy * dy));
    }
    const uint32_t word = model.sectors.get_sector_cell(hover.x, hover.y, hover.universe);
    // Scan state 0 ends the text after the coordinates, 2 is a full scan, and any other value adds
    // the partial line.
    if (scan_state(word) == 0) {
        out += "\nUnexplored Space";
        return out;
    }
    if (scan_state(word) != 2)
        out += "\nPartially scanned";
    const char* names[3] = {"red", "green", "blue"};
    const int levels[3] = {red_level(word), green_level(word), blue_level(word)};
    for (int c = 0; c < 3; c++)
        if (levels[c] != 0)
            out += std::string(levels[c] == 1 ? "\nThin " : "\nThick ") + names[c] + " nebula";
    const int what = content(word);
    if (what == content_flux_end) {
        append_flux(out, model, hover);
    } else if (is_star(word)) {
        // mass_type indexes these four numerals, so it must lie in 0..3.
        static const char* const numerals[4] = {"I", "II", "III", "IV"};
        out += std::string("\nStar class ") + star_class_markup(what) + star_class_letter(what) + "~O" +
               "\nMass type ~H~Y" + numerals[mass_type(word)] + "~O";
    } else if (what == content_dead_zone) {
        out += "\nDead Zone";
    }
    return out;
}
