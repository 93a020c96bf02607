/*
 * Implements game_state: outgoing game packets go to whatever connection the stored function
 * returns, playing is read from the session, and each model change heard as a game_model_listener
 * is written to the log. The constructor wires both the model and its updates back to this object.
 * set_display_listener swaps the one display listener held on the updates. Log lines need
 * log_level 2 for ships, crew, control and clearing, and 3 for movement, star map and mining.
 */
#include "app/game_state.h"

#include "app/client_session.h"
#include "client_rpc/game_connection.h"
#include "client_rpc/packet_sink.h"
#include "foundation/log.h"

game_state::game_state(const client_session& session, std::function<game_connection*()> connection)
    : session_(session), connection_(std::move(connection)), model_(this), updates_(model_, this) {}

bool game_state::is_playing() const {
    return session_.playing();
}

bool game_state::send_game_packet(const char* name, const google::protobuf::MessageLite& message) {
    // An empty function counts as no connection; in that case, or while not connected, the packet
    // is dropped and false returned, with nothing queued.
    game_connection* connection = connection_ ? connection_() : nullptr;
    if (!connection || !connection->is_connected()) {
        if (log_level >= 2)
            log_printf("game_state::send_game_packet() - not connected, '%s' not sent.\n", name);
        return false;
    }
    // Only a send_packet result of exactly 1 counts as sent.
    return connection->send_packet(name, message) == 1;
}

void game_state::set_display_listener(game_model_listener* displays) {
    // The previous display listener is removed before the new one is added, so at most one is
    // registered; on the first call displays_ is still null, and passing null leaves no display
    // listener.
    updates_.remove_listener(displays_);
    displays_ = displays;
    updates_.add_listener(displays_);
}

void game_state::ships_changed() {
    if (log_level >= 2)
        log_printf("game_state::ships_changed() - %d ships, controlled %d\n", model_.ships.count(),
                   model_.ships.controlled_ship_id());
}

void game_state::ship_moved() {
    if (log_level >= 3)
        log_printf("game_state::ship_moved()\n");
}

void game_state::crew_changed() {
    if (log_level >= 2)
        log_printf("game_state::crew_changed() - %d crew, controlled %d\n", model_.crew.count(),
                   model_.crew.controlled_crew_id());
}

void game_state::control_changed(bool ship_changed, bool crew_changed) {
    if (log_level >= 2)
        log_printf("game_state::control_changed() - ship %s, crew %s\n", ship_changed ? "changed" : "same",
                   crew_changed ? "changed" : "same");
}

void game_state::star_map_changed() {
    if (log_level >= 3)
        log_printf("game_state::star_map_changed() - %d sectors, %d fluxes\n", model_.sectors.count(),
                   model_.fluxes.count());
}

void game_state::mining_or_starports_changed() {
    if (log_level >= 3)
        log_printf("game_state::mining_or_starports_changed()\n");
}

void game_state::model_cleared() {
    if (log_level >= 2)
        log_printf("game_state::model_cleared()\n");
}
