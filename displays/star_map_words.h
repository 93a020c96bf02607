#pragma once
// The star map for the ear: what the keyboard's cell cursor says about a cell (its coordinates, then
// what is in it), the zoom in words, and why Enter cannot set a course when the game cannot take one.
// The mouse's text box (star_map_text.h) shows the same cell for the eye.

#include <cstdint>
#include <string>

class game_model;

// The course the map last sent, so that its end can be named.
struct star_map_course_end {
    bool set = false;
    int32_t ship_id = 0;
    int64_t x = 0, y = 0;
    int32_t universe = 0;
};

// "Cell 10, 8: star class G, mass type II, thin red nebula, starport Vela Station, your ship Wren,
// course end". Unknown cells say "unexplored"; a scanned cell with nothing says "empty space". Reads
// through the sector cache, so an unknown sector is requested.
std::string star_map_cell_words(game_model& model, int64_t x, int64_t y, int32_t universe,
                                const star_map_course_end& course);

// What the cell holds, without who is in it: "star class G, mass type II, thin red nebula",
// "flux to 9, 5", "unexplored". The cell must lie in the 32-bit range.
std::string star_map_cell_contents(game_model& model, int64_t x, int64_t y, int32_t universe);

// "Zoom 41 pixels a light-year, 9 by 7 light-years shown" for a display W x H.
std::string star_map_zoom_words(int pixels_per_ly, int width, int height);

// Empty when the controlled ship can take an interstellar course; otherwise one short line saying
// what to do first (take a ship, board one, leave the system).
std::string star_map_course_refusal(const game_model& model);
