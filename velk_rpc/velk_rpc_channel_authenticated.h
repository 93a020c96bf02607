// An RPC channel whose peers prove who they are: after negotiating "velk_proto_rpc_1.0", each
// side signs the other's random nonce with its RSA key in out-of-band frames, and each side's
// public key must carry a certificate by the root key. Data frames pass only after the verdict.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/worker_pool.h"
#include "velk_rpc/proto/velk_rpc_channel_auth.pb.h"
#include "velk_rpc/velk_rpc_channel_base.h"
#include "velk_rpc/vrk.h"

class velk_rpc_channel_authenticated {
  public:
    enum : int {
        state_client_noauth = 1,
        state_server_wait_client_nonce = 2,
        state_client_wait_server_nonce = 3,
        state_server_wait_client_hash = 4,
        state_client_wait_verdict = 5,
        state_data = 6,
        state_failed = 7,
        // The server checks the client's key and signs its nonce on a worker thread.
        state_server_signing = 8,
    };
    static constexpr int max_auth_frame_size = 8192;
    static constexpr const char* auth_proto_name = "velk_rpc.velk_rpc_channel_auth";

    // Called once the channel reaches data mode (fail_text null) or fails (fail_text set).
    using status_callback = void (*)(void* context, const char* fail_text);

    // own_key is not owned and must outlive the channel. root_key (not owned) certifies the peer;
    // null means the process-wide root key. role: 1 client, 2 server.
    velk_rpc_channel_authenticated(const vrk* own_key, int role,
                                   int protocol_mode = velk_rpc_channel_base::mode_auth,
                                   const vrk* root_key = nullptr);

    uint32_t rx_store_bytes(const void* data, uint32_t size);
    // In data mode the socket reads straight into the framer (no copy): room for up to `size` bytes
    // (null otherwise; use rx_store_bytes then), then the count written there.
    uint8_t* rx_reserve(uint32_t size, uint32_t* room) {
        *room = 0;
        return state_ == state_data ? base_.rx_reserve(size, room) : nullptr;
    }
    void rx_commit(uint32_t written) { base_.rx_commit(written); }
    bool rx_get_block_available();
    // The header and payload stay valid until the next rx_get_block_available or rx_store_bytes.
    bool rx_get_block(const velk_frame_header** out_header, const uint8_t** out_payload, uint32_t* out_size);
    // Data frames, only in data mode; 1 queued, 0 dropped.
    int tx_send_block(const velk_frame_header& header, const void* payload, uint32_t size);
    uint32_t tx_get_bytes(void* buffer, uint32_t size) { return base_.tx_get_bytes(buffer, size); }
    // In data mode the framed output lies in one piece: the socket writes it from where it lies and
    // then consumes what went out. Null before data mode or when nothing waits.
    const uint8_t* tx_peek(uint32_t* size) {
        *size = state_ == state_data ? base_.framer().line_framer().tx_pending() : 0;
        return *size > 0 ? base_.framer().line_framer().tx_peek() : nullptr;
    }
    void tx_consume(uint32_t n) { base_.framer().line_framer().tx_consume(n); }
    // Framed output waiting to be sent (once the negotiation has finished).
    bool tx_has_pending() { return base_.framer().line_framer().tx_pending() > 0; }
    uint64_t tx_pending_bytes() { return base_.framer().line_framer().tx_pending(); }
    int rx_space() const { return state_ == state_failed ? 0 : base_.rx_space(); }
    const char* failure_reason();
    // The key name of the authenticated peer, or null.
    const char* peer_name() const;
    void set_status_callback(status_callback callback, void* context);
    // Server role: the RSA work of answering the client's nonce (checking its key and the root's
    // certificate on it, signing the nonce) runs on this pool, not on the caller's thread, so that one
    // handshake never stalls the other connections; its answer is sent from the pool's completions.
    // Null (the default): done at once. The pool must outlive the channel or drop its completions.
    void set_key_work_pool(worker_pool* pool) { key_work_pool_ = pool; }

    int state() const { return state_; }
    bool in_data_mode() const { return state_ == state_data; }
    int role() const { return role_; }
    velk_rpc_channel_base& base() { return base_; }
    // Back to the start for a new connection on the same object.
    void reset();

  private:
    void start();
    void process_received();
    void handle_auth_packet(const velk_frame_header& header, const uint8_t* payload, uint32_t size);
    struct server_answer;
    static void compute_server_answer(server_answer* answer);
    void handle_client_nonce(const velk_rpc::velk_rpc_channel_auth& message);
    void finish_client_nonce(server_answer& answer);
    void handle_server_nonce(const velk_rpc::velk_rpc_channel_auth& message);
    void handle_client_hash(const velk_rpc::velk_rpc_channel_auth& message);
    void handle_verdict(const velk_rpc::velk_rpc_channel_auth& message);
    bool import_certified_peer_key(const std::string& text);
    bool is_acceptable_server_key(const vrk& key) const;
    void send_oob_auth_proto(const velk_rpc::velk_rpc_channel_auth& message);
    void send_close();
    void enter_data_mode();
    void general_auth_failure(const char* reason);
    const char* framing_failure();

    int role_;
    int state_ = state_failed;
    std::string failure_;
    velk_rpc_channel_base base_;
    std::string own_nonce_;
    status_callback status_callback_ = nullptr;
    void* status_context_ = nullptr;
    std::unique_ptr<vrk> peer_key_;
    const vrk* own_key_;
    const vrk* root_key_;
    velk_rpc::velk_rpc_channel_auth auth_message_;
    std::string auth_scratch_;
    worker_pool* key_work_pool_ = nullptr;
    // Completions of work sent to the pool hold it weakly: a channel reset or destroyed meanwhile
    // makes them do nothing.
    std::shared_ptr<int> work_token_ = std::make_shared<int>(0);
};

// 16 characters from '0'-'9' and 'a'-'v', drawn from the system's cryptographic generator.
std::string velk_make_nonce();
