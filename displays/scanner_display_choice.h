#pragma once
// Which of the scanner window's displays shows the player's situation: the controlled crew member
// first (the starport), else the controlled ship's location type.

class game_model;

enum class scanner_display {
    none,
    mining_spider,
    landed_surface,
    close_orbit,
    starport,
    interstellar,
};

// Logs "main_scanner_window::update() - bad state, s == NULL" when neither a crew member nor a ship
// is controlled.
scanner_display choose_scanner_display(const game_model& model);

// What the map-size commands act on; the same choice without the log line.
scanner_display zoom_target(const game_model& model);

const char* scanner_display_name(scanner_display display);
