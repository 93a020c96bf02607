#pragma once
// A player's company: ships and crew with their positions, the travel in progress, and which ship or crew
// member the player controls. Converts itself to the messages the client's roster and map read.
#include <cstdint>
#include <string>
#include <vector>

namespace qvclient_rpc {
class ship_data;
class ship_data_list;
class crewmember_data;
class crewmember_data_list;
class control_context_data;
}  // namespace qvclient_rpc

class game_world;
struct account_record;

namespace ship_location {
inline constexpr int interstellar = 1;
inline constexpr int insystem = 2;
inline constexpr int close_orbit = 3;
inline constexpr int docked = 4;
inline constexpr int landed = 5;
inline constexpr int mining = 6;
}  // namespace ship_location

enum class travel_kind { none, interstellar, to_body, to_edge };

struct ship_travel {
    travel_kind kind = travel_kind::none;
    double from_x = 0, from_y = 0, to_x = 0, to_y = 0;
    uint64_t start_ms = 0, end_ms = 0;
    std::string target_body;  // for travel_kind::to_body
    int fuel_at_start = 0, fuel_cost = 0;
    uint64_t last_report_ms = 0;
};

struct ship_state {
    int id = 0;
    std::string name;
    int location_type = ship_location::interstellar;
    int universe = 1;
    double interstellar_x = 0, interstellar_y = 0;
    double insystem_x = 0, insystem_y = 0;
    std::string system_center;
    int heading = 0;
    int landed_x = 0, landed_y = 0;
    int spider_x = 0, spider_y = 0, spider_depth = 0;
    int claim_vnum = 0;
    int fuel = 0;  // hundredths
    ship_travel travel;
    bool travelling() const { return travel.kind != travel_kind::none; }
};

struct crew_state {
    int id = 0;
    std::string first_name, last_name;
    int home_ship = 0;
    int aboard_ship = 0;
    std::string starport;  // empty while aboard
    int room = 0;
    std::string display_name() const;
};

inline constexpr int full_fuel = 5000;

class company {
  public:
    std::vector<ship_state> ships;
    std::vector<crew_state> crew;
    int controlled_ship = 0;
    int controlled_crew = 0;

    ship_state* ship(int id);
    crew_state* crew_member(int id);
    ship_state* controlled_ship_state() { return ship(controlled_ship); }
    crew_state* controlled_crew_state() { return crew_member(controlled_crew); }
    crew_state* first_crew_aboard(int ship_id);
    bool anything_travelling() const;

    void fill_ship(const ship_state& ship, qvclient_rpc::ship_data* message) const;
    void fill_ship_list(qvclient_rpc::ship_data_list* message) const;
    void fill_crew(const crew_state& member, qvclient_rpc::crewmember_data* message) const;
    void fill_crew_list(qvclient_rpc::crewmember_data_list* message) const;
    void fill_control(qvclient_rpc::control_context_data* message) const;
};

// The company every character starts with: one ship docked at the home starport, one out in interstellar
// space, a captain on the starport and one crew member aboard each ship.
company make_starting_company(game_world& world, const account_record& account);
