// Length- and CRC-framed blocks: a 10-byte header (payload length, payload CRC-32, low 16 bits of
// the header's own CRC-32, all little-endian) followed by the payload.
#pragma once

#include <cstdint>

#include "velk_rpc/rpc_byte_queue.h"

class velk_line_framer_basic {
  public:
    static constexpr uint32_t max_frame_size = 4000000;
    static constexpr uint32_t header_size = 10;

    velk_line_framer_basic() { receive_queue_.set_limit(header_size + max_frame_size); }

    enum : int { state_failed = 0, state_want_header = 1, state_want_payload = 2, state_complete = 3 };

    // 1 stored, 0 refused (too large, or no memory).
    int tx_store_data_block(const void* data, uint32_t size);
    // Copies up to size bytes of framed output; returns the count.
    uint32_t tx_get_bytes(void* buffer, uint32_t size);
    uint32_t tx_pending() const { return static_cast<uint32_t>(send_queue_.size()); }
    const uint8_t* tx_peek() const { return send_queue_.data(); }
    void tx_consume(uint32_t n) { send_queue_.consume(n); }

    // Returns the number of bytes taken.
    uint32_t rx_store_framed_bytes(const void* data, uint32_t size);
    // The same without a copy (the socket reads straight into the queue): room for up to `size`
    // bytes (*room of them, null when there is none), then rx_commit with the count written there.
    uint8_t* rx_reserve(uint32_t size, uint32_t* room);
    uint32_t rx_commit(uint32_t written);
    // True when a whole, checked payload is ready.
    bool rx_get_data_block_available();
    // Hands out the ready payload (not copied); the bytes stay valid until the next call of any rx_
    // method or reset. False when no payload is ready.
    bool rx_get_data_block(const uint8_t** out_data, uint32_t* out_size);
    // Free space of the receive queue. It holds at most one whole frame (header and largest
    // payload), so no peer can make it grow beyond that; a complete frame is always taken out
    // before more is read.
    int rx_space() const { return static_cast<int>(receive_queue_.space() + taken_size_); }

    int state() const { return state_; }
    // "receive data corruption" once failed, else null.
    const char* failure_reason() const;
    void reset();

    // Builds the 10-byte header for a payload.
    static void build_header(uint8_t header[header_size], const void* data, uint32_t size);

  private:
    void settle_taken_block();
    void rx_pull_frame_header();
    void fail() { state_ = state_failed; }

    int state_ = state_want_header;
    uint32_t frame_size_ = 0;
    uint32_t frame_crc_ = 0;
    uint32_t taken_size_ = 0;  // bytes of the handed-out payload still in the queue
    rpc_byte_queue receive_queue_;
    rpc_byte_queue send_queue_;
};

// The standard CRC-32 (the one zlib computes).
uint32_t velk_crc32(const void* data, uint32_t size);
