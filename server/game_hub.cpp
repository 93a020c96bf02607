/*
 * Holds the sessions of a running server and drives them with the hub's own clock. Sessions
 * register and unregister themselves as raw pointers, and lookups and name lists consider only
 * sessions that are playing. advance_to ticks every session and, on a fixed schedule, broadcasts
 * the next of a short ring of dockmaster lines through the same path as chat.
 */
#include "server/game_hub.h"

#include "server/game_session.h"

#include <algorithm>

namespace {

const char* const npc_lines[] = {
    "Dockmaster Vell says, 'Berth seven is free again. Mind the clamps.'",
    "Dockmaster Vell says, 'Flux storms reported near the rim. Fly careful.'",
    "Dockmaster Vell says, 'Ore prices are up at the market today.'",
    "Dockmaster Vell says, 'Whoever left a crate of ice in the corridor, it is melting.'",
};

}  // namespace

// The first chatter is due at 90 seconds of hub time; after that advance_to schedules it 120
// seconds after each one.
game_hub::game_hub(uint64_t seed, const std::string& data_folder) : world_(seed), accounts_(data_folder) {
    next_npc_ms = 90000;
}

void game_hub::add_session(game_session* session) {
    sessions.push_back(session);
}

// Removes every copy of the pointer; a session not in the list leaves it unchanged.
void game_hub::remove_session(game_session* session) {
    sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
}

game_session* game_hub::playing_session(const std::string& name) const {
    for (game_session* session : sessions)
        if (session->is_playing() && session->character_name() == name)
            return session;
    return nullptr;
}

std::vector<std::string> game_hub::playing_names() const {
    std::vector<std::string> names;
    for (game_session* session : sessions)
        if (session->is_playing())
            names.push_back(session->character_name());
    std::sort(names.begin(), names.end());
    return names;
}

// Every session is offered the line, and deliver_channel drops it for those not playing.
void game_hub::broadcast_chat(const std::string& channel, const std::string& line) {
    // A copy: a delivery could end a session.
    std::vector<game_session*> targets = sessions;
    for (game_session* session : targets) session->deliver_channel(channel, line);
}

// Time never goes backwards: an earlier now_ms is ignored without ticking anyone. Sessions are
// ticked from a copy because a tick can end a session and take it out of the list.
void game_hub::advance_to(uint64_t now_ms) {
    if (now_ms < now_ms_)
        return;
    now_ms_ = now_ms;
    std::vector<game_session*> targets = sessions;
    for (game_session* session : targets) session->tick(now_ms);
    if (now_ms >= next_npc_ms) {
        next_npc_ms = now_ms + 120000;
        npc_chatter();
    }
}

void game_hub::npc_chatter() {
    // npc_line only counts up and the modulo picks the four lines in turn, so the fifth chatter
    // repeats the first.
    broadcast_chat("chat", npc_lines[npc_line++ % static_cast<int>(std::size(npc_lines))]);
}
