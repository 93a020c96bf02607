#pragma once
// The lines of the star map's text box, which follows the mouse and describes the cell under it
// (tilde colour codes, shown by an ANSI display).

#include <cstdint>
#include <string>

class game_model;

struct star_map_hover {
    int32_t x = 0, y = 0, universe = 0;  // the hovered cell
    double world_x = 0, world_y = 0;     // the point under the pointer
    bool from_ship = false;              // a "Distance" line from (ship_x, ship_y)
    double ship_x = 0, ship_y = 0;
};

// Reads the cell through the sector cache, so an unknown sector is requested.
std::string describe_star_map_cell(game_model& model, const star_map_hover& hover);
