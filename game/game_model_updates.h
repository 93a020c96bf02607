#pragma once
// The entry points of the game packets: each applies one message to the model, then tells its
// listeners what changed (in the order they were added). It is the game packets' packet_sink: the client's connection (through the
// packet table), qvtalk and the fuzz targets all come through here, either with a parsed message or
// with the packet's name and bytes.

#include <cstddef>
#include <vector>

#include "client_rpc/packet_sink.h"
#include "game/game_model.h"

class game_model_listener;

class game_model_updates : public packet_sink {
  public:
    // `listener` may be null (nothing is told until one is added).
    game_model_updates(game_model& model, game_model_listener* listener) : model_(model) {
        add_listener(listener);
    }

    // Each listener is told once per change; adding one twice or null does nothing.
    void add_listener(game_model_listener* listener);
    void remove_listener(game_model_listener* listener);

    void ship_list(const qvclient_rpc::ship_data_list& message) override;
    void ship_position(const qvclient_rpc::ship_data& message) override;
    void crew_list(const qvclient_rpc::crewmember_data_list& message) override;
    void crew_position(const qvclient_rpc::crewmember_data& message) override;
    void control_change(const qvclient_rpc::control_context_data& message) override;
    void interstellar_scan(const qvclient_rpc::interstellar_scanner_data& message) override;
    void flux_data(const qvclient_rpc::interstellar_flux_data& message) override;
    void star_system(const qvclient_rpc::system_scanner_body_data& message) override;
    void planet_mesh(const qvclient_rpc::gl_mesh& message) override;
    void planet_surface(const qvclient_rpc::planet_surface_data& message) override;
    void mining_blocks(const qvclient_rpc::mining_surface_data& message) override;
    void mining_claim_reset(const qvclient_rpc::mining_surface_block_data& message) override;
    void starport(const qvclient_rpc::starport_data& message) override;
    void starport_clear(const qvclient_rpc::starport_data& message) override;

    // The connection is gone: the model is cleared and the listeners told.
    void disconnect();

    // Parses `bytes` as the message of the game packet `name` (its first word, case ignored; the packet
    // table's rows of the game group) and applies it. False, with a log line, for a name that is no game
    // packet or bytes that do not parse.
    bool apply_packet(const char* name, const void* bytes, size_t size);

    game_model& model() { return model_; }

  private:
    template <class Call>
    void tell(Call call) {
        // By index: a listener may remove itself while it is told.
        for (size_t i = 0; i < listeners_.size(); ++i) call(*listeners_[i]);
    }

    game_model& model_;
    std::vector<game_model_listener*> listeners_;
};
