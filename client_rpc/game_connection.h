// The client's one connection to the game server: looks the server up, creates the RPC socket,
// reports the connection's progress, sends the client's identity once the channel is authenticated,
// registers the packet table's handlers (the shell's packets become calls on game_connection_events,
// the game packets go to the game sink when one is set), sends typed commands, counts missed
// keepalives, and closes. It reports upward only through these interfaces; nothing here knows the
// toolkit.
#pragma once

#include <string>

#include "client_rpc/game_events.h"
#include "client_rpc/packet_sink.h"
#include "client_rpc/packet_table.h"

class rpc_socket;
namespace google::protobuf {
class MessageLite;
}

constexpr int DEFAULT_GAME_PORT = 4103;
extern const char* const CLIENT_PROTOCOL_NAME;  // "qvClient"
extern const char* const GAME_CLIENT_VERSION;   // "1.100-w32-rc4"

class game_connection : public game_link, private packet_sink {
  public:
    // host and default_port: where "connect" goes (port <= 0 there means 4103).
    game_connection(game_connection_events* events, std::string host, int default_port);
    ~game_connection() override;
    game_connection(const game_connection&) = delete;
    game_connection& operator=(const game_connection&) = delete;

    // game_link
    bool is_connected() const override;
    bool has_socket() const override { return socket_ != nullptr; }
    // A connection attempt is under way and not yet authenticated: its round trips are what the
    // player waits for at start-up.
    bool handshaking() const { return socket_ != nullptr && !authenticated_; }
    void connect(int port) override;
    void connect_to(const char* host, int port) override;
    const char* last_target() const override { return last_target_.c_str(); }
    void reconnect() override;
    void send_command(const char* text) override;
    void close_connection() override;
    bool get_latency(int* observed, int* observed_average, int* peer, int* peer_average) const override;

    // 1 started, 0 failed.
    int start_rpc_connect(const char* host, int port);
    void startup_send_uuid_and_version();
    // 1 queued, 0 not (no socket, the interface refused it, or the message is not the packet's type).
    int send_packet(client_packet packet, const google::protobuf::MessageLite& message);
    // The same by the packet's name; 0 for a name the client does not send.
    int send_packet(const char* name, const google::protobuf::MessageLite& message);

    // From the socket: its close notifications and its status.
    void socket_disconnect(const char* message);
    void on_status(const char* peer_name, const char* fail_text);

    // A recorded packet played back (session_player): a shell packet reaches the events and a game
    // packet the game sink, as if the server had just sent it. False for a name the server does not
    // send, bytes that do not parse, or a game packet with no game sink.
    bool deliver_recorded(const std::string& name, const std::string& payload);

    game_connection_events* events() const { return events_; }
    // The receiver of the game packets (the game model); null leaves them unregistered. Takes effect
    // at the next authentication.
    void set_game_sink(packet_sink* sink) { game_sink_ = sink; }
    packet_sink* game_sink() const { return game_sink_; }
    rpc_socket* socket() const { return socket_; }
    const std::string& host() const { return host_; }
    int default_port() const { return default_port_; }

  private:
    void register_packet_handlers();

    // packet_sink: the shell's packets, unpacked for game_connection_events.
    void text_block(const velk_client_rpc::text_block& message) override;
    void command_output(const velk_client_rpc::text_block& message) override;
    void kv_pair(const velk_client_rpc::generic_kv_event& message) override;
    void sound(const velk_client_rpc::audio_playout_data& message) override;
    void channel_send(const velk_client_rpc::channel_send_data& message) override;

    game_connection_events* events_;
    std::string host_;
    int default_port_;
    rpc_socket* socket_ = nullptr;
    bool authenticated_ = false;  // of socket_
    packet_sink* game_sink_ = nullptr;
    std::string last_host_;
    int last_port_ = 0;
    std::string last_target_;  // "host:port" of the last attempt
};
