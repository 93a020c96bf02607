#pragma once
// The client side of a game connection, for the server's own tools and tests (qvtalk, the load client,
// the end-to-end test): a client-role RPC socket that authenticates, sends "versioninfo", and hands
// every packet the game server sends to callbacks. The real desktop client has its own connection class;
// this one only needs the RPC stack.
#include <functional>
#include <memory>
#include <string>

namespace google::protobuf {
class MessageLite;
}
class vrk;
class game_client_socket;

class game_client_link {
  public:
    enum class state { idle, connecting, ready, closed };

    struct callbacks {
        // Game text ("text_block"), raw bytes with ANSI and control bytes.
        std::function<void(const std::string&)> text;
        // "command_output": text and tab id.
        std::function<void(const std::string&, const std::string&)> command_output;
        // "kvp": key, value, integer.
        std::function<void(const std::string&, const std::string&, int)> kv;
        // "channelsend": channel, line.
        std::function<void(const std::string&, const std::string&)> channel;
        // Every packet, with its name and a one-line summary.
        std::function<void(const std::string&, const std::string&)> packet;
        // The raw payload of every game packet (name, serialised message).
        std::function<void(const std::string&, const std::string&)> game_payload;
        // Authentication done and "versioninfo" sent.
        std::function<void()> ready;
        // Connection failed or closed, with the reason.
        std::function<void(const std::string&)> closed;
    };

    game_client_link();
    ~game_client_link();
    game_client_link(const game_client_link&) = delete;
    game_client_link& operator=(const game_client_link&) = delete;

    void set_callbacks(callbacks value) { callbacks_ = std::move(value); }
    // root_key and own_key null: the client's built-in keys. ip_text is a dotted IPv4 address.
    bool connect(const char* ip_text, int port, const vrk* own_key, const vrk* root_key,
                 const std::string& uuid);
    void send_line(const std::string& line);                                // "text_block"
    void send_command(const std::string& text, const std::string& tab_id);  // "command"
    void send_packet(const char* name, const google::protobuf::MessageLite& message);
    void close(const char* reason);
    state current_state() const { return state_; }
    const std::string& close_reason() const { return close_reason_; }
    const std::string& peer_name() const { return peer_name_; }

    // Called by the socket.
    void socket_status(const char* peer, const char* fail_text);
    void socket_gone(const char* reason);

  private:
    void register_handlers();

    callbacks callbacks_;
    game_client_socket* socket_ = nullptr;
    state state_ = state::idle;
    std::string close_reason_;
    std::string peer_name_;
    std::string uuid_;
};

// Resolves a host name to a dotted IPv4 address; false when it cannot.
bool resolve_ipv4(const std::string& host, std::string* ip_text);
// One step of a client's own main loop: a main-loop pass, then a wait of up to wait_ms for input.
void client_loop_step(int wait_ms);
