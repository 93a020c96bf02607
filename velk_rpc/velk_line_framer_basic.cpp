/*
 * Turns payloads into framed bytes for sending and rebuilds checked payloads from received bytes.
 * Sending appends header and payload to the send queue as one piece. Receiving moves through
 * want_header, want_payload and complete, advancing when bytes arrive or availability is asked. A
 * header or payload checksum mismatch, or an oversized length, leaves it in state_failed until
 * reset. A handed-out payload stays in the receive queue and is consumed only at the start of the
 * next rx_ call, which keeps the caller's pointer valid meanwhile.
 */
#include "velk_rpc/velk_line_framer_basic.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "velk_rpc/rpc_notify.h"


namespace {
void put_le32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}
uint32_t get_le32(const uint8_t* in) {
    // The last byte is widened before the shift, so a top byte of 0x80 or more does not shift into
    // the sign bit of an int.
    return in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
}
}  // namespace

// Example: a 5-byte payload gives 05 00 00 00, then its CRC-32, then bytes 8 and 9 holding the two
// low bytes of the CRC-32 of those first eight. An empty payload stores CRC 0, which the receiver
// expects for zero-size frames.
void velk_line_framer_basic::build_header(uint8_t header[header_size], const void* data, uint32_t size) {
    put_le32(header, size);
    put_le32(header + 4, size ? velk_crc32(data, size) : 0);
    const uint32_t header_crc = velk_crc32(header, 8);
    header[8] = static_cast<uint8_t>(header_crc);
    header[9] = static_cast<uint8_t>(header_crc >> 8);
}

int velk_line_framer_basic::tx_store_data_block(const void* data, uint32_t size) {
    if (size > max_frame_size) {
        rpc_notify(NOTIFY_HARDFAIL, MODULE_RPC_BASIC_FRAMER,
                   "Error in velk_line_framer_basic::tx_store_data_block(), data frame size %u is too large.",
                   size);
        return 0;
    }
    // The send queue has no limit; running out of memory is the only way to be refused here.
    const bool stored = send_queue_.append_with(header_size + size, [&](uint8_t* out) {
        build_header(out, data, size);
        if (size)
            memcpy(out + header_size, data, size);
        return header_size + size;
    });
    if (!stored) {
        rpc_notify(
            NOTIFY_SANITY, MODULE_RPC_BASIC_FRAMER,
            "Warning in velk_line_framer_basic::tx_store_data_block(), out of space in outgoing data queue.");
        return 0;
    }
    return 1;
}

uint32_t velk_line_framer_basic::tx_get_bytes(void* buffer, uint32_t size) {
    return static_cast<uint32_t>(send_queue_.copy_out(buffer, size));
}

void velk_line_framer_basic::settle_taken_block() {
    // Releases the payload handed out by rx_get_data_block; the rx_ entry points run this first,
    // so that pointer stays valid until the caller calls into the receive side again.
    if (taken_size_) {
        receive_queue_.consume(taken_size_);
        taken_size_ = 0;
    }
}

uint32_t velk_line_framer_basic::rx_store_framed_bytes(const void* data, uint32_t size) {
    settle_taken_block();
    if (state_ == state_failed)
        return 0;
    uint32_t offered = size;
    if (size > max_frame_size) {
        rpc_notify(NOTIFY_SANITY, MODULE_RPC_BASIC_FRAMER,
                   "Error in velk_line_framer_basic::rx_store_framed_bytes(), tried to store %u bytes?",
                   size);
        size = max_frame_size;
    }
    // Input is cut to the queue's free space and the shortfall is logged; the return value tells
    // the caller how many bytes were taken, so the rest must be offered again.
    if (size > receive_queue_.space())
        size = static_cast<uint32_t>(receive_queue_.space());
    const uint32_t stored = receive_queue_.append(data, size) ? size : 0;
    if (stored < offered) {
        rpc_notify(
            NOTIFY_SOFTFAIL, MODULE_RPC_BASIC_FRAMER,
            "Error in velk_line_framer_basic::rx_store_framed_bytes(), tried to store %u bytes but only "
            "stored %u.",
            offered, stored);
    }
    // Parsing the header as soon as ten bytes are queued lets a damaged header or oversized length
    // fail the framer without waiting for a payload.
    if (state_ == state_want_header && receive_queue_.size() >= header_size)
        rx_pull_frame_header();
    return stored;
}

uint8_t* velk_line_framer_basic::rx_reserve(uint32_t size, uint32_t* room) {
    settle_taken_block();
    *room = 0;
    if (state_ == state_failed)
        return nullptr;
    size = static_cast<uint32_t>(std::min<size_t>({size, max_frame_size, receive_queue_.space()}));
    if (size == 0)
        return nullptr;
    uint8_t* at = receive_queue_.reserve(size);
    if (at)
        *room = size;
    return at;
}

uint32_t velk_line_framer_basic::rx_commit(uint32_t written) {
    receive_queue_.commit(written);
    if (state_ == state_want_header && receive_queue_.size() >= header_size)
        rx_pull_frame_header();
    return written;
}

void velk_line_framer_basic::rx_pull_frame_header() {
    const uint8_t* header = receive_queue_.data();
    const uint32_t header_crc = velk_crc32(header, 8);
    const uint8_t low = static_cast<uint8_t>(header_crc);
    const uint8_t second = static_cast<uint8_t>(header_crc >> 8);
    // Only the two low bytes of the header CRC travel, so each is compared on its own.
    if (header[8] != low || header[9] != second) {
        rpc_notify(NOTIFY_PERR, MODULE_RPC_BASIC_FRAMER,
                   "Error in velk_line_framer_basic::rx_get_pull_frame_header(), expected header checksum of "
                   "0x%02x%02x, got 0x%02x%02x instead.",
                   header[8], header[9], low, second);
        receive_queue_.consume(header_size);
        fail();
        return;
    }
    frame_size_ = get_le32(header);
    frame_crc_ = get_le32(header + 4);
    receive_queue_.consume(header_size);
    // The header is consumed before this check; the queue holds at most one header plus one
    // largest payload, so a longer frame could never complete.
    if (frame_size_ > max_frame_size) {
        rpc_notify(
            NOTIFY_PERR, MODULE_RPC_BASIC_FRAMER,
            "Error in velk_line_framer_basic::rx_get_pull_frame_header(), received frame size %u exceeds "
            "hardcoded max of %u.",
            frame_size_, max_frame_size);
        fail();
        return;
    }
    state_ = state_want_payload;
}

bool velk_line_framer_basic::rx_get_data_block_available() {
    settle_taken_block();
    if (state_ == state_want_header && receive_queue_.size() >= header_size)
        rx_pull_frame_header();
    // A zero-size frame expects CRC 0, matching build_header; once complete, later calls return
    // true without checking again.
    if (state_ == state_want_payload && receive_queue_.size() >= frame_size_) {
        const uint32_t got = frame_size_ ? velk_crc32(receive_queue_.data(), frame_size_) : 0;
        if (got != frame_crc_) {
            rpc_notify(
                NOTIFY_PERR, MODULE_RPC_BASIC_FRAMER,
                "Error in velk_line_framer_basic::rx_get_data_block_available(), frame of size %u, expected "
                "checksum of 0x%08x but got 0x%08x instead.",
                frame_size_, frame_crc_, got);
            fail();
            return false;
        }
        state_ = state_complete;
    }
    return state_ == state_complete;
}

bool velk_line_framer_basic::rx_get_data_block(const uint8_t** out_data, uint32_t* out_size) {
    if (state_ != state_complete && !rx_get_data_block_available())
        return false;
    *out_data = receive_queue_.data();
    *out_size = frame_size_;
    // The payload is not consumed here; recording its length lets settle_taken_block drop it at
    // the next rx_ call.
    taken_size_ = frame_size_;
    state_ = state_want_header;
    return true;
}

const char* velk_line_framer_basic::failure_reason() const {
    return state_ == state_failed ? "receive data corruption" : nullptr;
}

void velk_line_framer_basic::reset() {
    state_ = state_want_header;
    frame_size_ = frame_crc_ = taken_size_ = 0;
    // Both queues are emptied, so unsent output is dropped as well.
    receive_queue_.clear();
    send_queue_.clear();
}
