// RPC frames: a line frame holding a serialized frame header, then a line frame holding the payload
// the header describes.
#pragma once

#include <cstdint>
#include <string>

#include "velk_rpc/proto/velk_proto_framer_frameinfo.pb.h"
#include "velk_rpc/velk_line_framer_basic.h"

using velk_frame_header = velk_rpc::velk_proto_framer_frameinfo;

class velk_proto_framer {
  public:
    // 1 queued, 0 failed.
    int tx_send_block(const velk_frame_header& header, const void* data, uint32_t size);
    uint32_t rx_store_framed_bytes(const void* data, uint32_t size);
    // The same without a copy: room for up to `size` bytes in the receive queue (null when none),
    // then the count written there.
    uint8_t* rx_reserve(uint32_t size, uint32_t* room) { return line_.rx_reserve(size, room); }
    uint32_t rx_commit(uint32_t written);
    // True once a header and its payload are both held.
    bool rx_get_block_available();
    // Hands out the held header and payload; both stay owned by the framer and valid until the next
    // rx_get_block_available or rx_ call that stores bytes (the payload is not copied). False when
    // none is held.
    bool rx_get_block(const velk_frame_header** out_header, const uint8_t** out_data, uint32_t* out_size);
    // The header of the held block; only meaningful after rx_get_block_available returned true.
    const velk_frame_header& held_header() const { return header_; }
    // The failure text, or null while healthy.
    const char* failure_reason();
    bool has_failed() const {
        return !reason_.empty() || line_.state() == velk_line_framer_basic::state_failed;
    }

    velk_line_framer_basic& line_framer() { return line_; }
    const velk_line_framer_basic& line_framer() const { return line_; }
    void reset();

  private:
    void set_reason(const char* prefix, const char* text);

    velk_line_framer_basic line_;
    std::string reason_;
    velk_frame_header header_;
    bool have_header_ = false;
    std::string header_scratch_;
};
