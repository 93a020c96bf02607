#pragma once
// The player's ships as the server last described them, and which one the player controls.

#include <cstdint>
#include <string>

#include <vector>

#include "foundation/velk_void_pointer_intmap.h"
#include "game/model_limits.h"

namespace qvclient_rpc {
class ship_data;
class ship_data_list;
}  // namespace qvclient_rpc
class mining_surface_cache;
class mining_surface_caches;

constexpr int SHIP_INTERSTELLAR = 1;
constexpr int SHIP_INSYSTEM = 2;
constexpr int SHIP_CLOSE_ORBIT = 3;
constexpr int SHIP_DOCKED = 4;
constexpr int SHIP_LANDED = 5;
constexpr int SHIP_MINING = 6;

class Ship {
  public:
    virtual ~Ship() = default;

    int32_t ship_id = 0;
    std::string name = "(unchristened ship)";
    int location_type = 0;
    int universe = 0;
    double interstellar_x = 0, interstellar_y = 0;
    double insystem_x = 0, insystem_y = 0;
    int heading = 0;
    int landed_x = 0, landed_y = 0;
    int spider_x = 0, spider_y = 0, spider_depth = 0;
    std::string system_center_locator;  // empty for none
    int claim_vnum = 0;
    int fuel = 0;  // hundredths
};

class DisplayShip : public Ship {
  public:
    // "unnamed ship" when the ship has no name.
    const char* display_name() const { return name.empty() ? "unnamed ship" : name.c_str(); }
    // The mining cache of the ship's claim (created when missing); null (with a log line) without one.
    mining_surface_cache* get_mining_surface_cache(mining_surface_caches& caches) const;
};

// "Interstellar Space", "Docked", ... ; "Unknown Ship Location" outside 1..6.
const char* ship_location_name(int location_type);

class ship_cache {
  public:
    explicit ship_cache(int most_ships = MOST_SHIPS) : most_ships_(most_ships) {}
    ~ship_cache() { clear(); }
    ship_cache(const ship_cache&) = delete;
    ship_cache& operator=(const ship_cache&) = delete;

    void apply_ship_list(const qvclient_rpc::ship_data_list& message);
    void apply_ship_pos(const qvclient_rpc::ship_data& message);

    DisplayShip* find(int32_t ship_id) const { return static_cast<DisplayShip*>(ships_.find(ship_id)); }
    DisplayShip* controlled_ship() const { return find(controlled_ship_id_); }
    int32_t controlled_ship_id() const { return controlled_ship_id_; }
    void set_controlled_ship_id(int32_t id) { controlled_ship_id_ = id; }
    int count() const { return ships_.count(); }
    // Every ship, by ascending id.
    template <class Visit>
    void for_each(Visit visit) {  // visit(DisplayShip* ship)
        const pointer_vector& sorted = ships_.sorted_list();
        for (int i = 0; i < sorted.count(); i++) visit(static_cast<DisplayShip*>(sorted.get(i)));
    }

    // Deletes every ship; no ship is controlled.
    void clear();

  private:
    const int most_ships_;
    velk_void_pointer_intmap ships_;
    int32_t controlled_ship_id_ = 0;
    std::vector<int32_t> added_;  // the ships the list being applied created, in order
};
