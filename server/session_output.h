#pragma once
// Where a game session's packets go. The RPC link implements it for a connected client; tests record.
#include "client_rpc/packet_table.h"

#include <string>

namespace google::protobuf {
class MessageLite;
}

class session_output {
  public:
    virtual ~session_output() = default;
    // "text_block": game text with ANSI colours and in-band control bytes.
    virtual void send_text(const std::string& text) = 0;
    // "command_output": the answer to a "command" packet, for the client tab named by tab_id.
    virtual void send_command_output(const std::string& text, const std::string& tab_id) = 0;
    // "kvp": a key/value event.
    virtual void send_kv(const std::string& key, const std::string& value, int value_int) = 0;
    // "sound": a soundpack clip name.
    virtual void send_sound(const std::string& name) = 0;
    // "channelsend": a line for a chat channel.
    virtual void send_channel(const std::string& channel, const std::string& line) = 0;
    // One of the game packets, already filled.
    virtual void send_game_packet(server_packet packet, const google::protobuf::MessageLite& message) = 0;
    // Ends the connection once what was sent has gone out.
    virtual void close_after_send(const char* reason) = 0;
};
