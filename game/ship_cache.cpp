/*
 * Keeps the player's ships as DisplayShip objects that the ship_cache owns on the heap, keyed by
 * id in ships_ and capped at most_ships_. A full ship list creates and updates ships, and it makes
 * room by dropping ships the list no longer names. A later position message only updates an
 * existing ship, and only the fields that belong to its location type. controlled_ship_id_ follows
 * the list's is_controlled flag. added_ lives only for the length of one apply_ship_list call.
 */
#include "game/ship_cache.h"

#include <unordered_set>
#include <vector>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/mining_surface_cache.h"
#include "game/model_limits.h"

namespace {

// A non-empty centre replaces the stored one; one too long to be a location text is reported and dropped.
void take_center_locator(DisplayShip* ship, const qvclient_rpc::ship_data& data) {
    // Both the list and the position update call this, so an empty centre in either message keeps
    // the one already stored.
    const std::string& text = data.system_center_locator();
    if (text.empty())
        return;
    if (text.size() > MOST_LOCATION_TEXT) {
        if (log_level >= 1)
            log_printf(
                "Error in update_ship_position(), ship %d got a system centre of %llu characters; ignored.\n",
                ship->ship_id, static_cast<unsigned long long>(text.size()));
        return;
    }
    ship->system_center_locator = text;
}

}  // namespace

// Any value outside the six constants falls to the default, including the 0 that a new Ship holds
// before its first update.
const char* ship_location_name(int location_type) {
    switch (location_type) {
        case SHIP_INTERSTELLAR:
            return "Interstellar Space";
        case SHIP_INSYSTEM:
            return "In System Travel";
        case SHIP_CLOSE_ORBIT:
            return "Close Orbit";
        case SHIP_DOCKED:
            return "Docked";
        case SHIP_LANDED:
            return "Landed";
        case SHIP_MINING:
            return "Mining";
        default:
            return "Unknown Ship Location";
    }
}

// claim_vnum is 0 until a list or a landed position update sets it, so ships that never landed on
// a claim get null here.
mining_surface_cache* DisplayShip::get_mining_surface_cache(mining_surface_caches& caches) const {
    if (claim_vnum == 0) {
        if (log_level >= 1)
            log_printf("Error in DisplayShip::get_mining_surface_cache(), no mining claim vnum?\n");
        return nullptr;
    }
    return caches.get_or_create(claim_vnum);
}

void ship_cache::apply_ship_list(const qvclient_rpc::ship_data_list& message) {
    if (log_level >= 2)
        log_printf("update_ship_list() - got %d ships\n", message.ships_size());
    // The entries before the first bad one.
    int usable = 0;
    while (usable < message.ships_size() && message.ships(usable).ship_id() != 0) usable++;
    // A list names the player's ships: when its new ships do not fit, the ships it no longer names
    // (except the controlled one) give their places to them.
    std::unordered_set<int32_t> listed;
    // listed.insert(...).second is true only the first time an id is seen. Example: 3 of 4 places
    // are full and the list names 5, 5, 7, none of them cached: arriving is 2, and 3 + 2 > 4
    // triggers the drop below.
    int arriving = 0;
    for (int i = 0; i < usable; i++)
        if (listed.insert(message.ships(i).ship_id()).second && !find(message.ships(i).ship_id()))
            arriving++;
    // When this triggers, every unlisted ship other than the controlled one goes, not just enough
    // of them to fit.
    if (ships_.count() + arriving > most_ships_) {
        // The ids are gathered first and removed after the walk, so the map is not changed while
        // for_each visits it.
        std::vector<int32_t> unlisted;
        ships_.for_each([&](int32_t id, void*) {
            if (!listed.count(id) && id != controlled_ship_id_)
                unlisted.push_back(id);
        });
        for (int32_t id : unlisted) delete static_cast<DisplayShip*>(ships_.remove(id));
        if (!unlisted.empty() && log_level >= 1)
            log_printf("Warning in update_ship_list(), %d ships not in the list dropped to make room.\n",
                       int(unlisted.size()));
    }
    int skipped = 0;
    for (int i = 0; i < usable; i++) {
        const qvclient_rpc::ship_data& data = message.ships(i);
        DisplayShip* ship = find(data.ship_id());
        if (!ship) {
            // The controlled ship always gets a place: a ship this list added before it gives it up.
            if (ships_.count() >= most_ships_ && data.is_controlled() != 0 && !added_.empty()) {
                delete static_cast<DisplayShip*>(ships_.remove(added_.back()));
                added_.pop_back();
                skipped++;
            }
            // A full cache with nothing to displace, or a ship that is not the controlled one,
            // means this entry is not stored.
            if (ships_.count() >= most_ships_) {
                skipped++;
                continue;
            }
            ship = new DisplayShip();
            ship->ship_id = data.ship_id();
            ships_.store(ship, ship->ship_id);
            // The ids are recorded in creation order, so added_.back() above always names the
            // newest one.
            added_.push_back(ship->ship_id);
        }
        // An empty name keeps the current one, which is the Ship default for a ship created just
        // now.
        if (!data.ship_insult().empty())
            ship->name = cut_name(data.ship_insult());
        // Clearing the flag never clears controlled_ship_id_, and a later flagged entry overrides
        // an earlier one.
        if (data.is_controlled() != 0)
            controlled_ship_id_ = ship->ship_id;
        // Unlike apply_ship_pos, a list entry overwrites every field whatever its location type.
        ship->location_type = data.location_type();
        ship->fuel = data.fuel();
        ship->universe = data.universe();
        ship->interstellar_x = data.interstellar_x();
        ship->interstellar_y = data.interstellar_y();
        ship->heading = data.heading();
        ship->insystem_x = data.insystem_x();
        ship->insystem_y = data.insystem_y();
        ship->claim_vnum = data.claim_vnum();
        ship->landed_x = data.landed_x();
        ship->landed_y = data.landed_y();
        ship->spider_x = data.spider_x();
        ship->spider_y = data.spider_y();
        ship->spider_depth = data.spider_depth();
        take_center_locator(ship, data);
    }
    // Emptied so that the next list can only displace ships that it created itself.
    added_.clear();
    // The entries before the first zero id have already been applied at this point; the rest of
    // the list is ignored.
    if (usable < message.ships_size() && log_level >= 1)
        log_printf("Error in update_ship_list(), received bad ship data.\n");
    if (skipped > 0 && log_level >= 1)
        log_printf("Error in update_ship_list(), already %d ships; %d new ships skipped.\n", most_ships_,
                   skipped);
}

// Never creates a ship: an id that no list has delivered is logged and dropped.
void ship_cache::apply_ship_pos(const qvclient_rpc::ship_data& data) {
    if (data.ship_id() == 0) {
        if (log_level >= 1)
            log_printf("Error in update_ship_position(), received bad ship data.\n");
        return;
    }
    DisplayShip* ship = find(data.ship_id());
    if (!ship) {
        if (log_level >= 1)
            log_printf("Error in update_ship_position(), no ship with id %d.\n", data.ship_id());
        return;
    }
    const int type = data.location_type();
    ship->location_type = type;
    ship->fuel = data.fuel();
    // In-system travel takes both groups, so it also updates the interstellar coordinates. A
    // docked ship updates only its type and fuel.
    if (type == SHIP_INTERSTELLAR || type == SHIP_INSYSTEM) {
        ship->universe = data.universe();
        ship->interstellar_x = data.interstellar_x();
        ship->interstellar_y = data.interstellar_y();
        ship->heading = data.heading();
    }
    if (type == SHIP_INSYSTEM || type == SHIP_CLOSE_ORBIT) {
        ship->insystem_x = data.insystem_x();
        ship->insystem_y = data.insystem_y();
        take_center_locator(ship, data);
    }
    if (type == SHIP_LANDED) {
        ship->claim_vnum = data.claim_vnum();
        ship->landed_x = data.landed_x();
        ship->landed_y = data.landed_y();
    }
    if (type == SHIP_MINING) {
        ship->spider_x = data.spider_x();
        ship->spider_y = data.spider_y();
        ship->spider_depth = data.spider_depth();
    }
}

// added_ needs no reset here, because apply_ship_list leaves it empty when it returns.
void ship_cache::clear() {
    ships_.for_each([](int32_t, void* value) { delete static_cast<DisplayShip*>(value); });
    ships_.clear();
    controlled_ship_id_ = 0;
}
