#pragma once
// One client connection of the game server: a server-role RPC socket that, once the client has
// authenticated, runs a game_session and turns its output into the client's named packets.
#include "server/session_output.h"
#include "velk_rpc/velk_server_rpc_socket.h"

#include <cstdint>
#include <memory>
#include <string>

class game_hub;
class game_session;
class vrk;

class rpc_session_socket : public velk_server_rpc_socket, public session_output {
  public:
    // Unauthenticated connections are dropped after this many seconds.
    static constexpr int login_deadline_seconds = 30;
    // A client that leaves this much of our output unread is dropped.
    static constexpr uint64_t most_unread_bytes = 16u * 1024 * 1024;

    rpc_session_socket(game_hub& hub, const vrk* own_key, const vrk* root_key);
    ~rpc_session_socket() override;

    void tick() override;
    void process() override;
    void do_delayed_close(const char* reason) override;
    void do_transport_failed_close(const char* reason) override;
    void report_connection_accepted() override;

    // session_output
    void send_text(const std::string& text) override;
    void send_command_output(const std::string& text, const std::string& tab_id) override;
    void send_kv(const std::string& key, const std::string& value, int value_int) override;
    void send_sound(const std::string& name) override;
    void send_channel(const std::string& channel, const std::string& line) override;
    void send_game_packet(server_packet packet, const google::protobuf::MessageLite& message) override;
    void close_after_send(const char* reason) override;

    // Process-wide count of live connections, for the log.
    static int open_connections();
    // Test hook of qvserver: while paused, no client input is read.
    static void set_reading_paused(bool paused);
    void read_connected() override;

  private:
    void on_status(const char* peer, const char* fail_text);
    void register_game_handlers();
    void send(server_packet packet, const google::protobuf::MessageLite& message);
    void connection_ended(const char* reason);
    std::string describe() const;

    game_hub& hub_;
    std::unique_ptr<game_session> session_;
    uint64_t created_seconds_;
    bool ended_ = false;
    bool closing_ = false;
    std::string close_reason_;
};
