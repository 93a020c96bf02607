// The main window core's game state: the game model, the entry points of the game packets (as the
// connection's game sink), the model's way to the server, and what the displays are told when the
// model changes. Until the displays exist, what they would be told is only logged.
#pragma once

#include <functional>

#include "client_rpc/packet_sink.h"
#include "game/game_model.h"
#include "game/game_model_listener.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"

class client_session;
class game_connection;

class game_state : public packet_sink, public game_server_port, private game_model_listener {
  public:
    // `connection` gives the current game connection, or null.
    game_state(const client_session& session, std::function<game_connection*()> connection);
    game_state(const game_state&) = delete;
    game_state& operator=(const game_state&) = delete;

    game_model& model() { return model_; }
    // After the connection is lost: the model is emptied (the globe template stays) and the
    // displays are told.
    void disconnect_clear() { updates_.disconnect(); }

    // game_server_port: playing is login state 2; packets go out only while connected.
    bool is_playing() const override;
    bool send_game_packet(const char* name, const google::protobuf::MessageLite& message) override;

    // packet_sink: the game packets, in the table's order.
    void ship_list(const qvclient_rpc::ship_data_list& m) override { updates_.ship_list(m); }
    void ship_position(const qvclient_rpc::ship_data& m) override { updates_.ship_position(m); }
    void crew_position(const qvclient_rpc::crewmember_data& m) override { updates_.crew_position(m); }
    void crew_list(const qvclient_rpc::crewmember_data_list& m) override { updates_.crew_list(m); }
    void control_change(const qvclient_rpc::control_context_data& m) override { updates_.control_change(m); }
    void interstellar_scan(const qvclient_rpc::interstellar_scanner_data& m) override {
        updates_.interstellar_scan(m);
    }
    void flux_data(const qvclient_rpc::interstellar_flux_data& m) override { updates_.flux_data(m); }
    void star_system(const qvclient_rpc::system_scanner_body_data& m) override { updates_.star_system(m); }
    void planet_mesh(const qvclient_rpc::gl_mesh& m) override { updates_.planet_mesh(m); }
    void planet_surface(const qvclient_rpc::planet_surface_data& m) override { updates_.planet_surface(m); }
    void mining_blocks(const qvclient_rpc::mining_surface_data& m) override { updates_.mining_blocks(m); }
    void mining_claim_reset(const qvclient_rpc::mining_surface_block_data& m) override {
        updates_.mining_claim_reset(m);
    }
    void starport(const qvclient_rpc::starport_data& m) override { updates_.starport(m); }
    void starport_clear(const qvclient_rpc::starport_data& m) override { updates_.starport_clear(m); }

  private:
    // game_model_listener: the displays' refreshes, logged until the displays exist.
    void ships_changed() override;
    void ship_moved() override;
    void crew_changed() override;
    void control_changed(bool ship_changed, bool crew_changed) override;
    void star_map_changed() override;
    void mining_or_starports_changed() override;
    void model_cleared() override;

    const client_session& session_;
    std::function<game_connection*()> connection_;
    game_model model_;
    game_model_updates updates_;
};
