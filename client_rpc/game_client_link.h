#pragma once
// The client side of a game connection for the terminal tools and tests (qvtalk, qvload, the server's
// end-to-end test): a client-role RPC socket that authenticates, sends "versioninfo", and hands every
// packet of the packet table to callbacks. The desktop client has its own connection class
// (game_connection) on the same table; this one needs only the RPC stack, not the server.
#include <functional>
#include <memory>
#include <string>

#include "client_rpc/packet_sink.h"
#include "client_rpc/packet_table.h"

namespace google::protobuf {
class MessageLite;
}
class vrk;
class game_client_socket;

class game_client_link : private packet_sink {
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
        // Every packet, with its name and a one-line summary (empty for a packet without one).
        std::function<void(const std::string&, const std::string&)> packet;
        // The raw payload of every game packet of the table (name, serialised message).
        std::function<void(const std::string&, const std::string&)> game_payload;
        // The raw payload of every packet of the table, the shell's too (qvtalk --record).
        std::function<void(const std::string&, const std::string&)> any_payload;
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
    // Packets of the client's table only: false for another name or a message of another type.
    bool send_packet(client_packet packet, const google::protobuf::MessageLite& message);
    bool send_packet(const char* name, const google::protobuf::MessageLite& message);
    void close(const char* reason);
    state current_state() const { return state_; }
    const std::string& close_reason() const { return close_reason_; }
    const std::string& peer_name() const { return peer_name_; }

    // Called by the socket.
    void socket_status(const char* peer, const char* fail_text);
    void socket_gone(const char* reason);

  private:
    void register_handlers();

    // packet_sink: each packet's callbacks and its one-line summary, reported by packet_handled.
    void packet_handled(const char* name, const google::protobuf::MessageLite& message) override;
    void text_block(const velk_client_rpc::text_block& m) override;
    void command_output(const velk_client_rpc::text_block& m) override;
    void kv_pair(const velk_client_rpc::generic_kv_event& m) override;
    void sound(const velk_client_rpc::audio_playout_data& m) override;
    void channel_send(const velk_client_rpc::channel_send_data& m) override;
    void ship_list(const qvclient_rpc::ship_data_list& m) override;
    void ship_position(const qvclient_rpc::ship_data& m) override;
    void crew_list(const qvclient_rpc::crewmember_data_list& m) override;
    void crew_position(const qvclient_rpc::crewmember_data& m) override;
    void control_change(const qvclient_rpc::control_context_data& m) override;
    void interstellar_scan(const qvclient_rpc::interstellar_scanner_data& m) override;
    void flux_data(const qvclient_rpc::interstellar_flux_data& m) override;
    void star_system(const qvclient_rpc::system_scanner_body_data& m) override;
    void planet_mesh(const qvclient_rpc::gl_mesh& m) override;
    void planet_surface(const qvclient_rpc::planet_surface_data& m) override;
    void mining_blocks(const qvclient_rpc::mining_surface_data& m) override;
    void mining_claim_reset(const qvclient_rpc::mining_surface_block_data& m) override;
    void starport(const qvclient_rpc::starport_data& m) override;
    void starport_clear(const qvclient_rpc::starport_data& m) override;

    callbacks callbacks_;
    game_client_socket* socket_ = nullptr;
    state state_ = state::idle;
    std::string close_reason_;
    std::string peer_name_;
    std::string uuid_;
    std::string summary_;  // the summary of the packet being handled
};

// Resolves a host name to a dotted IPv4 address; false when it cannot.
bool resolve_ipv4(const std::string& host, std::string* ip_text);
// One step of a client's own main loop: a main-loop pass, then a wait of up to wait_ms for input.
void client_loop_step(int wait_ms);
