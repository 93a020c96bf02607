#pragma once
// The spoken scanner: what the model knows around the controlled ship (or the crew member walking a
// starport), as a list for the ear, nearest first. Inside a system: its star, planets and moons (kind,
// class, temperature), its starports and the other ships there; between the stars: the stars and
// fluxes of the map within ten light-years, with their class, and the other ships out there. Each
// entry says its distance and its bearing (a clock face turned with the ship's heading; the compass
// for someone on foot). The list is made again on every change of the model and the player's place
// stays on the same thing wherever it moved in the order. Enter does what the buttons and the maps
// do for that thing: a course to a body or a cell, dock at the starport being orbited.

#include <cstdint>
#include <string>
#include <vector>

#include "game/body_location.h"
#include "game/game_model_listener.h"

class Body;
class game_model;
class game_server_port;

enum class scanner_kind { star, planet, moon, starport, ship, star_cell, flux };

struct scanner_entry {
    scanner_kind kind = scanner_kind::star;
    body_location place;                           // stars, planets, moons, starports: the body's location
    const Body* body = nullptr;                    // the same, while the body cache's revision stays
    int32_t ship_id = 0;                           // ships
    int32_t cell_x = 0, cell_y = 0, universe = 0;  // stars and fluxes of the map
    double dx = 0, dy = 0;  // from the observer: metres in a system, light-years between stars
    double distance = 0;

    // The same thing (wherever it is now).
    bool same_thing(const scanner_entry& other) const;
};

// Where the list is seen from.
struct scanner_observer {
    enum class space { nowhere, system, interstellar };
    space where = space::nowhere;
    body_location system;  // a system: its centre (the orbit path empty)
    int32_t universe = 0;
    double x = 0, y = 0;
    bool has_heading = false;
    int heading = 0;
};

// The controlled ship, else the controlled crew member on foot at a starport (without a heading),
// else nowhere.
scanner_observer scanner_observer_of(const game_model& model);

class spoken_scanner : public game_model_listener {
  public:
    static constexpr int interstellar_reach = 10;  // light-years each way from the ship's cell

    spoken_scanner(game_model& model, game_server_port* port);

    // Makes the list again from the model, keeping the place on the same thing when it is still
    // listed (else on the same index, or the last).
    void refresh();
    // Refreshed first when bodies came or went since the last refresh (a star system's packet tells
    // no listener).
    const std::vector<scanner_entry>& entries();
    size_t place() const { return place_; }
    const scanner_observer& observer() const { return observer_; }
    const game_model& model() const { return model_; }

    // "Planet 3, ocean world, 288 K, 1.2 AU, 2 o'clock".
    std::string entry_words(const scanner_entry& entry);
    // Everything the model has on it, one sentence.
    std::string entry_details(const scanner_entry& entry);

    // The keys, each answering what to say.
    std::string current();       // the entry at the place, "N of M"; or why the list is empty
    std::string move(int step);  // Up, Down (stops at the ends)
    std::string to_first();      // Home
    std::string to_last();       // End
    std::string details();       // the details key
    std::string activate();      // Enter
    // "Nearest planet: ...; nearest star: ...", at any time.
    std::string nearest();

    // game_model_listener: every change refreshes the list.
    void ships_changed() override { refresh(); }
    void ship_moved() override { refresh(); }
    void crew_changed() override { refresh(); }
    void control_changed(bool, bool) override { refresh(); }
    void star_map_changed() override { refresh(); }
    void mining_or_starports_changed() override { refresh(); }
    void model_cleared() override { refresh(); }

  private:
    void add_system_entries();
    void add_interstellar_entries();
    void add_entry(scanner_entry entry);
    std::string body_name(const body_location& place) const;
    std::string distance_and_bearing(const scanner_entry& entry) const;
    std::string starport_name(const body_location& place) const;
    const scanner_entry* nearest_of(scanner_kind kind);
    std::string enter_body(const scanner_entry& entry);
    std::string enter_starport(const scanner_entry& entry);

    game_model& model_;
    game_server_port* port_;
    scanner_observer observer_;
    std::vector<scanner_entry> entries_;
    size_t place_ = 0;
    uint64_t bodies_revision_ = 0;
    int bodies_count_ = 0;
};
