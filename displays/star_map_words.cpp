/*
 * Describes a cell in plain words for speech. star_map_cell_words lists the cell's contents from
 * the packed sector-cache word, then any starport, ship and crew on foot in it and the last course
 * end, all joined after "Cell x, y:". Here contents come before nebulae, the reverse of the hover
 * box's order. star_map_cell_contents gives the contents alone, star_map_zoom_words describes the
 * scale, and star_map_course_refusal gives a one-line reason why a course cannot be set yet.
 */
#include "displays/star_map_words.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/star_map_cells.h"
#include "game/body_location.h"
#include "game/game_model.h"
#include "game/star_colors.h"

namespace {

// Non-finite positions never match, and floor puts a point in its cell: x = -0.3 lies in cell -1.
bool in_cell(double x, double y, int32_t universe, int64_t cell_x, int64_t cell_y, int32_t cell_universe) {
    if (!std::isfinite(x) || !std::isfinite(y) || universe != cell_universe)
        return false;
    return int64_t(std::floor(x)) == cell_x && int64_t(std::floor(y)) == cell_y;
}

std::string flux_words(game_model& model, int64_t x, int64_t y, int32_t universe) {
    const flux* f = model.fluxes.find_flux(int32_t(x), int32_t(y), universe);
    if (!f)
        return "unexplored flux";
    // The ends are compared in 64 bits; the end that is not this cell is the exit, and it is
    // described by its universe relative to this one.
    const bool first_is_here = f->x1 == x && f->y1 == y && f->z1 == universe;
    const int32_t far_x = first_is_here ? f->x2 : f->x1, far_y = first_is_here ? f->y2 : f->y1;
    const int32_t far_z = first_is_here ? f->z2 : f->z1;
    const std::string exit = std::to_string(far_x) + ", " + std::to_string(far_y);
    if (far_z < universe)
        return "basement flux to " + exit;
    if (far_z > universe)
        return "attic flux to " + exit;
    return "flux to " + exit;
}

void add_contents(std::vector<std::string>& parts, game_model& model, int64_t x, int64_t y,
                  int32_t universe) {
    using namespace star_map_cell;
    const uint32_t word = model.sectors.get_sector_cell(int32_t(x), int32_t(y), universe);
    if (scan_state(word) == 0) {
        parts.push_back("unexplored");
        return;
    }
    if (scan_state(word) != 2)
        parts.push_back("partially scanned");
    const int what = content(word);
    if (what == content_flux_end) {
        parts.push_back(flux_words(model, x, y, universe));
    } else if (is_star(word)) {
        static const char* const numerals[4] = {"I", "II", "III", "IV"};
        parts.push_back(std::string("star class ") + star_class_letter(what) + ", mass type " +
                        numerals[mass_type(word)]);
    } else if (what == content_dead_zone) {
        parts.push_back("dead zone");
    }
    const char* names[3] = {"red", "green", "blue"};
    const int levels[3] = {red_level(word), green_level(word), blue_level(word)};
    for (int c = 0; c < 3; c++)
        if (levels[c] != 0)
            parts.push_back(std::string(levels[c] == 1 ? "thin " : "thick ") + names[c] + " nebula");
}

void add_visitors(std::vector<std::string>& parts, game_model& model, int64_t x, int64_t y,
                  int32_t universe) {
    // Each starport's location text is parsed on every call, and a location that does not parse
    // never matches.
    model.starports.for_each([&](const qvclient_rpc::starport_data& starport) {
        body_location at;
        if (at.parse(starport.starport_location().c_str()) && at.x == x && at.y == y &&
            at.universe == universe)
            parts.push_back("starport " + starport.printable_name());
    });
    const int32_t controlled = model.ships.controlled_ship_id();
    model.ships.for_each([&](DisplayShip* ship) {
        // Ships are matched by the cell of their interstellar position, whatever their location
        // type.
        if (in_cell(ship->interstellar_x, ship->interstellar_y, ship->universe, x, y, universe))
            parts.push_back(std::string(ship->ship_id == controlled ? "your ship " : "ship ") +
                            ship->display_name());
    });
    const int32_t controlled_crew = model.crew.controlled_crew_id();
    model.crew.for_each([&](personnel_entry_base* member) {
        // Only crew on foot with an initialized location count, and the controlled crew member
        // reads as "you".
        if (member->aboard_ship_id == 0 && !member->location.is_uninitialized && member->location.x == x &&
            member->location.y == y && member->location.universe == universe)
            parts.push_back(std::string(member->crewmember_id == controlled_crew ? "you, " : "crew member ") +
                            member->display_name);
    });
}

}  // namespace

std::string star_map_cell_words(game_model& model, int64_t x, int64_t y, int32_t universe,
                                const star_map_course_end& course) {
    std::vector<std::string> parts;
    // Cells outside 32-bit range are never looked up, because the cache and flux lookups take
    // int32 coordinates.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        parts.push_back("outside the map");
    else {
        add_contents(parts, model, x, y, universe);
        add_visitors(parts, model, x, y, universe);
    }
    if (course.set && course.x == x && course.y == y && course.universe == universe)
        parts.push_back("course end");
    // With nothing found, or only the partial-scan note, the cell reads as empty space: "Cell 3,
    // 4: partially scanned, empty space".
    if (parts.size() == 0 || (parts.size() == 1 && parts[0] == "partially scanned"))
        parts.push_back("empty space");
    std::string text = "Cell " + std::to_string(x) + ", " + std::to_string(y) + ":";
    for (size_t i = 0; i < parts.size(); i++) text += (i == 0 ? " " : ", ") + parts[i];
    return text;
}

std::string star_map_cell_contents(game_model& model, int64_t x, int64_t y, int32_t universe) {
    std::vector<std::string> parts;
    add_contents(parts, model, x, y, universe);
    std::string text;
    // A fully scanned cell with nothing in it gives an empty string; an unscanned cell gives
    // "unexplored".
    for (size_t i = 0; i < parts.size(); i++) text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

std::string star_map_zoom_words(int pixels_per_ly, int width, int height) {
    const int p = std::max(1, pixels_per_ly);
    // p is at least 1 so that the divisions are defined: 40 pixels on 800 x 600 reads "Zoom 40
    // pixels a light-year, 20 by 15 light-years shown".
    std::string text = "Zoom " + std::to_string(p) + (p == 1 ? " pixel" : " pixels") + " a light-year";
    if (width > 0 && height > 0)
        text += ", " + std::to_string(std::max(1, width / p)) + " by " +
                std::to_string(std::max(1, height / p)) + " light-years shown";
    return text;
}

// The result is empty only when the controlled ship is in interstellar space; every other case
// names the commands that get the player there.
std::string star_map_course_refusal(const game_model& model) {
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship) {
        const personnel_entry_base* crew = model.crew.controlled_crew();
        if (crew && crew->aboard_ship_id == 0)
            return "On foot: type return to board a docked ship, then set the course";
        return "No ship under your control: take one with the buttons on the left";
    }
    switch (ship->location_type) {
        case SHIP_INTERSTELLAR:
            return {};
        case SHIP_DOCKED:
            return "Docked: type undock, then course leave, then set the course";
        case SHIP_LANDED:
        case SHIP_MINING:
            return "On a planet: type launch, then course leave, then set the course";
        default:
            return "In a system: type course leave, then set the course";
    }
}
