// A player's connection as qvtalk --model makes one: the link's game packets go into a game model,
// the model's requests go out through the link while it is ready.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "client_rpc/game_client_link.h"
#include "foundation/main_loop.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"
#include "tests/support/pump_until.h"

class model_client : public game_server_port {
  public:
    explicit model_client(int port, const char* client_id = "DFLT-model-test")
        : model(this), updates(model, nullptr) {
        game_client_link::callbacks callbacks;
        callbacks.text = [this](const std::string& t) { text += t; };
        callbacks.kv = [this](const std::string& key, const std::string&, int) {
            if (key == "login")
                playing = true;
        };
        callbacks.game_payload = [this](const std::string& name, const std::string& payload) {
            updates.apply_packet(name.c_str(), payload.data(), payload.size());
            packets++;
        };
        callbacks.closed = [this](const std::string&) {
            playing = false;
            closed = true;
            updates.disconnect();
        };
        link.set_callbacks(callbacks);
        connected = link.connect("127.0.0.1", port, nullptr, nullptr, client_id);
    }

    bool is_playing() const override { return playing; }
    bool send_game_packet(const char* name, const google::protobuf::MessageLite& message) override {
        if (link.current_state() != game_client_link::state::ready)
            return false;
        link.send_packet(name, message);
        sent_names.push_back(name);
        return true;
    }

    // Runs the client's main loop until `done` holds or `seconds` have passed.
    bool wait_for(const std::function<bool()>& done, int seconds = 20) {
        return pump_until(
            done, [] { client_loop_step(5); }, std::chrono::seconds(seconds));
    }

    game_model model;
    game_model_updates updates;
    // Last, so that it closes (and reports closing) while the model is still there.
    game_client_link link;
    bool connected = false, playing = false, closed = false;
    int packets = 0;  // game packets applied so far
    std::string text;
    std::vector<std::string> sent_names;
};
