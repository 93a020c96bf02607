// The bottom of an RPC channel: the one-line protocol negotiation that opens the stream, then the
// proto framer for everything after it. Both roles: a client sends REQUEST and reads ACK/NACK, a
// server reads REQUEST and answers.
#pragma once

#include <cstdint>
#include <string>

#include "velk_rpc/velk_proto_framer.h"

class velk_rpc_channel_base {
  public:
    enum : int { role_client = 1, role_server = 2 };
    enum : int { mode_auth = 1, mode_either = 2, mode_noauth = 3 };
    enum : int {
        state_client_start = 0,
        state_server_wait_request = 1,
        state_server_ack_pending = 2,
        state_nack_pending = 3,
        state_client_wait_reply = 4,
        state_failed = 5,
        state_negotiated = 6,
        state_closed = 7,
    };
    static constexpr int line_capacity = 5999;

    velk_rpc_channel_base(int role, int protocol_mode);

    // Bytes taken, or 0 when the data is ignored or refused.
    uint32_t rx_store_bytes(const void* data, uint32_t size);
    // Once negotiated, framed bytes can be read straight into the framer: room for up to `size`
    // bytes (null before then, or when there is none), then the count written there.
    uint8_t* rx_reserve(uint32_t size, uint32_t* room);
    void rx_commit(uint32_t written) { framer_.rx_commit(written); }
    // Bytes to send now (negotiation line, then framed data).
    uint32_t tx_get_bytes(void* buffer, uint32_t size);
    // The failure text or null (null while a NACK waits to be sent).
    const char* failure_reason();
    int rx_space() const;

    int state() const { return state_; }
    int role() const { return role_; }
    int protocol_mode() const { return protocol_mode_; }
    // 1 velk_proto_rpc_1.0, 3 velk_proto_rpc_1.0_noauth, 0 before negotiation.
    int negotiated_protocol() const { return negotiated_; }
    bool has_failed() const { return state_ == state_failed || state_ == state_closed; }
    void close() { state_ = state_closed; }
    velk_proto_framer& framer() { return framer_; }
    void reset();

  private:
    void set_failure(const char* reason);
    void queue_nack(const char* reason);
    void parse_reply_line();
    void parse_request_line();
    uint32_t copy_line(void* buffer, uint32_t size, const char* what, int next_state);

    int role_;
    int protocol_mode_;
    int negotiated_ = 0;
    int state_ = state_client_start;
    std::string request_line_;
    std::string reply_line_;
    std::string failure_;
    std::string line_;
    bool line_overflowed_ = false;
    velk_proto_framer framer_;
};
