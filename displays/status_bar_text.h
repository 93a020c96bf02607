#pragma once
// The three lines of the scanner window's status bar: the ship and where it is, the state and its
// detail, and the crew member walking a starport. Texts only; scanner_window_paint.h draws them.

#include <string>
#include <vector>

class Body;
class game_model;

// A crew member on a starport without a home ship has no ship line: the bar shows only the game
// name then, yet the other fields still say where she is (for speech).
// A line the player's scripts show under the game's lines, with an optional gauge (the shell hands
// them over; the game model knows nothing of them).
struct status_extra_line {
    std::string text;
    bool gauge = false;
    double fraction = 0;     // how full the bar is, 0 .. 1
    std::string gauge_text;  // its numbers, "30 of 100", shown beside it
};

struct status_bar_text {
    bool has_ship = false;  // false: the bar shows only the game name
    std::string ship;       // "Ship: " and the display name; empty without a ship
    std::string location;   // right of line 1
    std::string state;      // left of line 2
    std::string detail;     // right of line 2
    bool has_crew_line = false;
    std::string crew;  // "Crew Member: " and the display name
    std::string room;  // right of line 3, empty when the starport or the room is not known
    // Under the game's lines, one row each, with or without a ship.
    std::vector<status_extra_line> extra;
};

status_bar_text compute_status_bar_text(const game_model& model);

// "System ..." with " [n]" orbit zones, "%.1f, %.1f" in interstellar space, "System %d, %d" when the
// centre body is not known, "Unknown Location" with neither a ship nor a crew member.
std::string location_text(const game_model& model);

// How many of the centre body's orbits lie inside the ship's distance from it: an orbit counts once
// the ship is past the geometric mean of its radius and the previous one's.
int orbit_zone_count(const Body& center, double ship_x, double ship_y);
