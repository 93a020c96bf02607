#pragma once
// What the model needs from the connection: whether the player is in the game (login state 2), and a
// way to send the requests it makes. The main window implements it over the game connection; tests,
// qvtalk and the fuzz targets over their own links.

namespace google::protobuf {
class MessageLite;
}

class game_server_port {
  public:
    virtual ~game_server_port() = default;
    virtual bool is_playing() const = 0;
    // False when the packet was not sent (not connected, or the channel refused it).
    virtual bool send_game_packet(const char* name, const google::protobuf::MessageLite& message) = 0;
};
