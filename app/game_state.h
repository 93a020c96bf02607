// The main window core's game state: the game model, the entry points of the game packets (the
// connection's game sink) and the model's way to the server. Every change of the model is logged
// here; the windows listen to the model's updates directly (`set_display_listener` adds them after
// the log), so a change does not pass through the shell on its way to the displays.
#pragma once

#include <functional>

#include "game/game_model.h"
#include "game/game_model_listener.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"

class client_session;
class game_connection;
class packet_sink;

class game_state : public game_server_port, private game_model_listener {
  public:
    // `connection` gives the current game connection, or null.
    game_state(const client_session& session, std::function<game_connection*()> connection);
    game_state(const game_state&) = delete;
    game_state& operator=(const game_state&) = delete;

    game_model& model() { return model_; }
    // The receiver of the game packets, for the game connection.
    packet_sink& sink() { return updates_; }
    // After the connection is lost: the model is emptied (the globe template stays) and the displays
    // are told.
    void disconnect_clear() { updates_.disconnect(); }
    // The windows that refresh after each change, told by the updates after the log line (null: the
    // changes are only logged).
    void set_display_listener(game_model_listener* displays);
    // One more listener to the model's changes, told after the log and the displays.
    void add_listener(game_model_listener* listener) { updates_.add_listener(listener); }

    // game_server_port: playing is login state 2; packets go out only while connected.
    bool is_playing() const override;
    bool send_game_packet(const char* name, const google::protobuf::MessageLite& message) override;

  private:
    // game_model_listener: each change logged.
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
    game_model_listener* displays_ = nullptr;
};
