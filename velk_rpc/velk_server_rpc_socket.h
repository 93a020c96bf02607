// One TLS connection socket joined to one RPC stack: an authenticated channel below a channel
// interface. Pumps bytes between the stream and the channel, moves blocks between channel and
// interface, drives time-outs and keepalive once a second, and reports the outcome of each
// connection attempt once through the status callback. Works in both roles: a client connects
// with start_connection; a server socket is made by a listener (see velk_rpc_listener.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/read_pass_budget.h"
#include "net/velk_server_socket_writeable.h"
#include "velk_rpc/velk_rpc_channel_authenticated.h"
#include "velk_rpc/velk_rpc_channel_interface.h"

class velk_server_rpc_socket : public velk_server_socket_writeable {
  public:
    static constexpr int read_buffer_size = 262144;
    // A pass reads, decrypts and handles what it can in about pass_time_target_ns (read_pass_budget),
    // between these bounds; the first pass of a connection reads one buffer.
    static constexpr int read_budget_per_pass = 4 * read_buffer_size;
    static constexpr int least_read_per_pass = 32 * 1024;
    static constexpr int64_t pass_time_target_ns = 4000000;
    // A client's whole connect (TCP, TLS, negotiation, authentication) must end within this many
    // seconds of the socket's creation; a peer that stalls any step is then reported as a failed
    // connect (start_connection_failed with "connect timed out") and the socket closes.
    static constexpr int connect_deadline_seconds = 30;
    // (socket, peer name or null, failure text or null): once per connection attempt.
    using status_callback = std::function<void(velk_server_rpc_socket*, const char*, const char*)>;

    // own_key (not owned) must outlive the socket; root_key null uses the process-wide root key.
    // role: velk_rpc_channel_base::role_client or role_server.
    velk_server_rpc_socket(int port, const vrk* own_key, int role, status_callback callback,
                           const vrk* root_key = nullptr,
                           int protocol_mode = velk_rpc_channel_base::mode_auth);
    ~velk_server_rpc_socket() override;

    const char* get_peer_name() override;
    const char* get_type_name() override { return "rpc"; }
    void process() override;
    void tick() override;
    void write(const char* text) override;
    void do_delayed_close(const char* reason) override;
    void do_transport_failed_close(const char* reason) override;
    void report_connection_accepted() override;
    void start_connection_success() override {}
    void start_connection_failed(const char* reason) override;
    bool get_latency(int32_t* observed, int32_t* observed_average, int32_t* peer,
                     int32_t* peer_average) override;
    const char* get_failure_reason() override;
    velk_socket_buffer* get_next_outgoing_buffer() override;
    const char* peek_outgoing(size_t* size) override;
    void consume_outgoing(size_t n) override;
    void read_connected() override;
    // After every keepalive ping; the default closes the transport when a ping failed.
    virtual void keepalive_result(bool failed, int observed, int observed_average, int peer,
                                  int peer_average);

    // The interface owns a registered handler; 0 refused (the caller keeps it).
    int register_packet_handler(velk_rpc_channel_packet_handler_base* handler);
    int register_transaction_handler(velk_rpc_channel_transaction_handler_base* handler);
    int send_packet(const char* name, const google::protobuf::MessageLite& message);
    // The socket's interface owns the transaction from this call on.
    int send_transaction(velk_rpc_channel_transaction_private_base* transaction);

    // Bytes queued for the peer and not yet written: frames, transactions, pings and handshake
    // alike (what the interface still holds is framed at the next process pass).
    uint64_t unsent_bytes();

    velk_rpc_channel_interface& interface() { return *interface_; }
    velk_rpc_channel_authenticated& channel() { return *channel_; }
    bool is_authenticated() const { return channel_->in_data_mode(); }
    // A new connection attempt may report its outcome again.
    void clear_status_report() { in_status_report_ = false; }
    void set_status_callback(status_callback callback) { status_callback_ = std::move(callback); }
    // Server side: called once the accepted connection (and its TLS handshake) is up.
    void set_accepted_callback(std::function<void(velk_server_rpc_socket*)> callback) {
        accepted_callback_ = std::move(callback);
    }

    // Called once, after the first close of either kind, with its reason (may be null).
    void set_closed_callback(std::function<void(velk_server_rpc_socket*, const char*)> callback) {
        closed_callback_ = std::move(callback);
    }

  private:
    bool connect_overdue() const;
    void move_outgoing_to_channel();
    void report_closed(const char* reason);
    static void channel_status_thunk(void* context, const char* fail_text);
    static void keepalive_thunk(void* context, bool failed, int observed, int observed_average, int peer,
                                int peer_average);
    void on_channel_status(const char* fail_text);

    std::unique_ptr<velk_rpc_channel_interface> interface_;
    std::unique_ptr<velk_rpc_channel_authenticated> channel_;
    bool in_status_report_ = false;
    std::string fail_text_;
    bool has_fail_text_ = false;
    bool final_output_drained_ = false;
    bool failure_logged_ = false;
    bool closed_reported_ = false;
    status_callback status_callback_;
    std::function<void(velk_server_rpc_socket*)> accepted_callback_;
    std::function<void(velk_server_rpc_socket*, const char*)> closed_callback_;
    std::unique_ptr<char[]> read_buffer_;
    read_pass_budget read_budget_{pass_time_target_ns, least_read_per_pass, read_budget_per_pass,
                                  read_buffer_size};
    uint64_t pass_started_ns_ = 0;
    uint64_t pass_bytes_ = 0;
    uint64_t created_seconds_;
};
