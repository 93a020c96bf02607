#pragma once
// The entry points of the game packets: each applies one message to the model, then tells the
// listener what changed. The client's packet handlers, qvtalk and the fuzz targets all come through
// here, either with a parsed message or with the packet's name and bytes.

#include <cstddef>

#include "game/game_model.h"

class game_model_listener;
namespace qvclient_rpc {
class ship_data_list;
class ship_data;
class crewmember_data_list;
class crewmember_data;
class control_context_data;
class interstellar_scanner_data;
class interstellar_flux_data;
class system_scanner_body_data;
class gl_mesh;
class planet_surface_data;
class mining_surface_data;
class mining_surface_block_data;
class starport_data;
}  // namespace qvclient_rpc

// The game packets the server sends, in the order their handlers are registered.
constexpr int GAME_PACKET_COUNT = 14;
extern const char* const GAME_PACKET_NAMES[GAME_PACKET_COUNT];

class game_model_updates {
  public:
    // `listener` may be null (nothing is told).
    game_model_updates(game_model& model, game_model_listener* listener)
        : model_(model), listener_(listener) {}

    void ship_list(const qvclient_rpc::ship_data_list& message);
    void ship_position(const qvclient_rpc::ship_data& message);
    void crew_list(const qvclient_rpc::crewmember_data_list& message);
    void crew_position(const qvclient_rpc::crewmember_data& message);
    void control_change(const qvclient_rpc::control_context_data& message);
    void interstellar_scan(const qvclient_rpc::interstellar_scanner_data& message);
    void flux_data(const qvclient_rpc::interstellar_flux_data& message);
    void star_system(const qvclient_rpc::system_scanner_body_data& message);
    void planet_mesh(const qvclient_rpc::gl_mesh& message);
    void planet_surface(const qvclient_rpc::planet_surface_data& message);
    void mining_blocks(const qvclient_rpc::mining_surface_data& message);
    void mining_claim_reset(const qvclient_rpc::mining_surface_block_data& message);
    void starport(const qvclient_rpc::starport_data& message);
    void starport_clear(const qvclient_rpc::starport_data& message);

    // The connection is gone: the model is cleared and the listener told.
    void disconnect();

    // Parses `bytes` as the message of the game packet `name` (its first word, case ignored) and
    // applies it. False, with a log line, for a name that is no game packet or bytes that do not parse.
    bool apply_packet(const char* name, const void* bytes, size_t size);

    game_model& model() { return model_; }

  private:
    game_model& model_;
    game_model_listener* listener_;
};
