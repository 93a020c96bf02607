#pragma once
// What scripts may read of the game: plain copies, so a script can never change the model or keep a
// pointer into it. game_model_read_adapter answers from the live game_model; tests may answer from
// anything.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct script_ship_view {
    int id = 0;
    std::string name;
    bool controlled = false;
    int location_type = 0;
    std::string location_name;    // "Interstellar Space", "Docked", ...
    std::string system_location;  // the system centre's location text ("u1 8 8"), empty for none
    int universe = 0;
    double interstellar_x = 0, interstellar_y = 0;
    double insystem_x = 0, insystem_y = 0;
    int heading = 0;
    double fuel = 0;  // units (the model holds hundredths)
};

struct script_crew_view {
    int id = 0;
    std::string name;
    bool controlled = false;
    int home_ship_id = 0;
    int aboard_ship_id = 0;
    std::string location;       // the starport's location text, "i0" for none
    std::string location_name;  // "12, -5 orbit 3 1"
    int room = 0;
};

struct script_body_view {
    std::string location;
    std::string kind;  // "star", "planet" or "other"
    int star_type = 0;
    double x = 0, y = 0, orbit_radius = 0, mass = 0, radius = 0, temperature = 0;
};

class game_read_port {
  public:
    virtual ~game_read_port() = default;
    virtual std::optional<script_ship_view> controlled_ship() = 0;
    virtual std::optional<script_crew_view> controlled_crew() = 0;
    virtual std::vector<script_ship_view> ships() = 0;
    virtual std::vector<script_crew_view> crew() = 0;
    // The bodies of the system the controlled ship is in (or the controlled crew member's starport is
    // in); empty when neither is known.
    virtual std::vector<script_body_view> current_system_bodies() = 0;
    // The star map cell word at (x, y) in `universe`, or nothing when that sector is not held.
    virtual std::optional<uint32_t> star_map_cell(int32_t x, int32_t y, int32_t universe) = 0;
};
