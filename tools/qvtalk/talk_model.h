#pragma once
// qvtalk --model: the desktop client's game model, fed with every game packet qvtalk receives. After
// each game packet it prints one summary line; a "//map X Y [UNIVERSE]" line reads the star map cells
// around (X, Y) through the sector cache as the star map display would, so the missing sectors go out
// in batches, and prints the cells once the answers are in.
#include <functional>
#include <string>

#include "game/game_model.h"
#include "game/game_model_listener.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"

class talk_model : public game_server_port, private game_model_listener {
  public:
    using output = std::function<void(const std::string&)>;
    using sender = std::function<bool(const char* name, const google::protobuf::MessageLite& message)>;

    // `send` returns false when the packet could not go out (not connected).
    talk_model(output print, sender send);

    // A game packet's name and payload as received.
    void game_packet(const std::string& name, const std::string& payload);
    // Key/value events drive the login state (only a playing client asks for sectors).
    void kv_pair(const std::string& key, const std::string& value);
    // The connection is gone: the model is cleared.
    void disconnected();
    // True when the line was a model command ("//map ...") and was handled here.
    bool handle_line(const std::string& line);

    std::string summary() const;
    game_model& model() { return model_; }
    int login_state() const { return login_state_; }

    // game_server_port
    bool is_playing() const override { return login_state_ == 2; }
    bool send_game_packet(const char* name, const google::protobuf::MessageLite& message) override;

  private:
    // game_model_listener: qvtalk has no windows; the summary line says it all.
    void ships_changed() override {}
    void ship_moved() override {}
    void crew_changed() override {}
    void control_changed(bool, bool) override {}
    void star_map_changed() override;
    void mining_or_starports_changed() override {}
    void model_cleared() override {}

    // Reads every cell of the map window; true when all its sectors are held.
    bool read_map_window(std::string* picture);

    output print_;
    sender send_;
    game_model model_;
    game_model_updates updates_;
    int login_state_ = 0;
    bool map_wanted_ = false;
    int map_x_ = 0, map_y_ = 0, map_universe_ = 1;
    int requests_sent_ = 0;
};
