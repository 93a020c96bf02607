/*
 * Routes each game message to the cache that handles it, then notifies listeners through tell.
 * Star system, planet mesh and planet surface messages update bodies without notifying anyone.
 * apply_packet looks up the packet row by name and rejects rows outside the game group. It then
 * lets the row parse the bytes and call back the matching method on this object.
 */
#include "game/game_model_updates.h"

#include <algorithm>
#include <string>

#include "client_rpc/packet_table.h"
#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/game_model_listener.h"

void game_model_updates::add_listener(game_model_listener* listener) {
    // The linear search keeps each pointer at most once, and null is ignored.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void game_model_updates::remove_listener(game_model_listener* listener) {
    // Erase-remove drops the pointer if present; removing an unknown listener does nothing.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void game_model_updates::ship_list(const qvclient_rpc::ship_data_list& message) {
    model_.ships.apply_ship_list(message);
    // The model is updated before listeners are told, so they read the new state.
    tell([&](game_model_listener& l) { l.ships_changed(); });
}

void game_model_updates::ship_position(const qvclient_rpc::ship_data& message) {
    model_.ships.apply_ship_pos(message);
    tell([&](game_model_listener& l) { l.ship_moved(); });
}

void game_model_updates::crew_list(const qvclient_rpc::crewmember_data_list& message) {
    // log_level > 1 is the same threshold as >= 2 used in the caches.
    if (log_level > 1)
        log_printf("velk_mw::process_rx_crewmember_roster() - got %d employees\n",
                   message.crewmembers_size());
    model_.crew.apply_crew_list(message);
    tell([&](game_model_listener& l) { l.crew_changed(); });
}

void game_model_updates::crew_position(const qvclient_rpc::crewmember_data& message) {
    model_.crew.apply_crew_pos(message);
    tell([&](game_model_listener& l) { l.crew_changed(); });
}

void game_model_updates::control_change(const qvclient_rpc::control_context_data& message) {
    if (log_level > 1)
        log_printf("velk_mw::process_rx_control_change() - got ship index %d, crew index %d\n",
                   message.ship_index(), message.crew_index());
    // Listeners are told even when neither id changed; both flags are then false.
    control_change_result changed = model_.crew.apply_control_change(message, model_.ships);
    tell([&](game_model_listener& l) { l.control_changed(changed.ship_changed, changed.crew_changed); });
}

void game_model_updates::interstellar_scan(const qvclient_rpc::interstellar_scanner_data& message) {
    model_.sectors.apply_int_scan_data(message);
    tell([&](game_model_listener& l) { l.star_map_changed(); });
}

void game_model_updates::flux_data(const qvclient_rpc::interstellar_flux_data& message) {
    // This log line appears only at level 3 and above.
    if (log_level > 2)
        log_printf("velk_mw::process_rx_interstellar_flux_data() - got %d fluxes in message.\n",
                   message.fluxes_size());
    model_.fluxes.apply_flux_data(message);
    tell([&](game_model_listener& l) { l.star_map_changed(); });
}

void game_model_updates::star_system(const qvclient_rpc::system_scanner_body_data& message) {
    // No listener is told for this or the next two messages.
    model_.bodies.apply_star_system_data(message);
}

void game_model_updates::planet_mesh(const qvclient_rpc::gl_mesh& message) {
    model_.bodies.apply_planet_gl_mesh(message);
}

void game_model_updates::planet_surface(const qvclient_rpc::planet_surface_data& message) {
    model_.bodies.apply_planet_surface_data(message);
}

void game_model_updates::mining_blocks(const qvclient_rpc::mining_surface_data& message) {
    model_.mining.apply_mblock_data(message);
    tell([&](game_model_listener& l) { l.mining_or_starports_changed(); });
}

void game_model_updates::mining_claim_reset(const qvclient_rpc::mining_surface_block_data& message) {
    model_.mining.apply_mclaim_reset(message);
    tell([&](game_model_listener& l) { l.mining_or_starports_changed(); });
}

void game_model_updates::starport(const qvclient_rpc::starport_data& message) {
    model_.starports.apply_starport_data(message);
    tell([&](game_model_listener& l) { l.mining_or_starports_changed(); });
}

void game_model_updates::starport_clear(const qvclient_rpc::starport_data& message) {
    model_.starports.apply_starport_clear(message);
    tell([&](game_model_listener& l) { l.mining_or_starports_changed(); });
}

void game_model_updates::disconnect() {
    // The clear comes first, so model_cleared sees empty caches.
    model_.disconnect_clear();
    tell([&](game_model_listener& l) { l.model_cleared(); });
}

bool game_model_updates::apply_packet(const char* name, const void* bytes, size_t size) {
    // A null name skips the lookup and is rejected without a log line.
    const packet_row* row = name != nullptr ? find_packet_row(name) : nullptr;
    // A known packet of another group is rejected the same way as an unknown name.
    if (row == nullptr || row->group != packet_group::game) {
        if (name != nullptr && log_level >= 1)
            log_printf("Error in game_model_updates::apply_packet(), '%s' is no game packet.\n", name);
        return false;
    }
    // deliver returns false when the bytes do not parse. Otherwise it calls one of the methods
    // above on this object, which also tells the listeners.
    if (!row->deliver(bytes, size, *this)) {
        if (log_level >= 1)
            log_printf(
                "Error in game_model_updates::apply_packet(), '%s' payload of %llu bytes does not parse.\n",
                name, static_cast<unsigned long long>(size));
        return false;
    }
    return true;
}
