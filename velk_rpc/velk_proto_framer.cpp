/*
 * Carries blocks made of a serialized velk_frame_header and a payload, each sent as its own frame
 * through the underlying velk_line_framer_basic. Receiving takes two steps: the header frame is
 * taken and parsed into header_, then the payload frame is awaited. That payload is handed out in
 * place, together with a pointer to header_. The first error, from the line framer or a failed
 * parse, is kept in reason_, and from then on no block is reported available until reset clears
 * it.
 */
#include "velk_rpc/velk_proto_framer.h"

#include "velk_rpc/rpc_notify.h"

namespace {
constexpr uint32_t max_size = velk_line_framer_basic::max_frame_size;
// The framework's texts are held to its 5,999-character buffers.
constexpr size_t max_reason_length = 5999;
}  // namespace

// Both sizes are checked and the header is serialized before anything is queued, so a refusal at
// these steps leaves the send queue unchanged.
int velk_proto_framer::tx_send_block(const velk_frame_header& header, const void* data, uint32_t size) {
    if (size > max_size) {
        rpc_notify(NOTIFY_SANITY, MODULE_RPC_PROTO_FRAMER,
                   "Error in velk_proto_framer::tx_send_block(), data frame size %d is too large.",
                   static_cast<int>(size));
        return 0;
    }
    const size_t header_size = header.ByteSizeLong();
    if (header_size > max_size) {
        rpc_notify(NOTIFY_SANITY, MODULE_RPC_PROTO_FRAMER,
                   "Error in velk_proto_framer::tx_send_block(), proto frame size %d is too large.",
                   static_cast<int>(header_size));
        return 0;
    }
    header_scratch_.resize(header_size);
    if (!header.SerializeToArray(header_scratch_.data(), static_cast<int>(header_size))) {
        rpc_notify(NOTIFY_SANITY, MODULE_RPC_PROTO_FRAMER,
                   "Error in velk_proto_framer::tx_send_block(), proto serialize failed?");
        return 0;
    }
    if (!line_.tx_store_data_block(header_scratch_.data(), static_cast<uint32_t>(header_size)))
        return 0;
    if (!line_.tx_store_data_block(data, size)) {
        const char* lower = line_.failure_reason();
        rpc_notify(NOTIFY_SANITY, MODULE_RPC_PROTO_FRAMER,
                   "Error in velk_proto_framer::tx_send_block() 1, can't store data to framer - %s",
                   lower ? lower : "");
        return 0;
    }
    return 1;
}

uint32_t velk_proto_framer::rx_store_framed_bytes(const void* data, uint32_t size) {
    const uint32_t taken = line_.rx_store_framed_bytes(data, size);
    // Only the first failure is recorded and logged; later calls while the line framer stays
    // failed add nothing.
    if (line_.state() == velk_line_framer_basic::state_failed && reason_.empty()) {
        reason_ = line_.failure_reason();
        rpc_notify(NOTIFY_PERR, MODULE_RPC_PROTO_FRAMER,
                   "Error in velk_proto_framer::rx_store_framed_bytes(), lower layer failed - %s",
                   reason_.c_str());
    }
    return taken;
}

uint32_t velk_proto_framer::rx_commit(uint32_t written) {
    const uint32_t taken = line_.rx_commit(written);
    if (line_.state() == velk_line_framer_basic::state_failed && reason_.empty()) {
        reason_ = line_.failure_reason();
        rpc_notify(NOTIFY_PERR, MODULE_RPC_PROTO_FRAMER,
                   "Error in velk_proto_framer::rx_commit(), lower layer failed - %s", reason_.c_str());
    }
    return taken;
}

void velk_proto_framer::set_reason(const char* prefix, const char* text) {
    reason_ = prefix;
    reason_ += text ? text : "";
    // Held to the framework's 5,999 characters; a 6,100-character reason keeps its first 5,999.
    if (reason_.size() > max_reason_length)
        reason_.resize(max_reason_length);
}

bool velk_proto_framer::rx_get_block_available() {
    // A recorded failure is sticky: no block is available again until reset.
    if (!reason_.empty())
        return false;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!have_header_) {
        if (!line_.rx_get_data_block_available()) {
            if (line_.state() == velk_line_framer_basic::state_failed) {
                set_reason("block unframer failure 1 - ", line_.failure_reason());
                rpc_notify(NOTIFY_PERR, MODULE_RPC_PROTO_FRAMER,
                           "Error in velk_proto_framer::rx_get_block_available() 1, %s", reason_.c_str());
            }
            return false;
        }
        // This takes the header frame out of the line framer; its bytes stay valid until the next
        // call into the line framer, which comes after ParseFromArray has read them.
        if (!line_.rx_get_data_block(&bytes, &size)) {
            set_reason("block read failure 1? - ", line_.failure_reason());
            rpc_notify(NOTIFY_PERR, MODULE_RPC_PROTO_FRAMER,
                       "Error in velk_proto_framer::rx_get_block_available() 1, %s", reason_.c_str());
            return false;
        }
        if (!header_.ParseFromArray(bytes, static_cast<int>(size))) {
            reason_ = "proto parse failed";
            rpc_notify(NOTIFY_PERR, MODULE_RPC_PROTO_FRAMER,
                       "Error in velk_proto_framer::rx_get_block_available(), %s", reason_.c_str());
            return false;
        }
        have_header_ = true;
    }
    // The payload stays in the line framer's queue until rx_get_block takes it.
    if (!line_.rx_get_data_block_available()) {
        if (line_.state() == velk_line_framer_basic::state_failed) {
            set_reason("block unframer failure 2 - ", line_.failure_reason());
            rpc_notify(NOTIFY_PERR, MODULE_RPC_PROTO_FRAMER,
                       "Error in velk_proto_framer::rx_get_block_available() 2, %s", reason_.c_str());
        }
        return false;
    }
    return true;
}

bool velk_proto_framer::rx_get_block(const velk_frame_header** out_header, const uint8_t** out_data,
                                     uint32_t* out_size) {
    // Repeats the two-step check, so the payload frame is known to be complete and checked before
    // it is taken.
    if (!rx_get_block_available())
        return false;
    // Handed out in place: the line framer keeps the bytes where they are until its next call.
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!line_.rx_get_data_block(&bytes, &size)) {
        set_reason("block read failure 2? - ", line_.failure_reason());
        rpc_notify(NOTIFY_PERR, MODULE_RPC_PROTO_FRAMER,
                   "Error in velk_proto_framer::rx_get_block_available() 2, %s", reason_.c_str());
        return false;
    }
    *out_header = &header_;
    *out_data = bytes;
    *out_size = size;
    // Cleared so the next call starts with a new header frame; header_ keeps this block's header
    // until the next one is parsed.
    have_header_ = false;
    return true;
}

const char* velk_proto_framer::failure_reason() {
    if (!reason_.empty())
        return reason_.c_str();
    // With no reason of its own but a failed line framer, the lower reason is logged as a hard
    // failure and returned.
    const char* lower = line_.failure_reason();
    if (lower) {
        rpc_notify(
            NOTIFY_HARDFAIL, MODULE_RPC_PROTO_FRAMER,
            "Error in velk_proto_framer(), no failure reason set, but underlying framer failed with '%s'.",
            lower);
    }
    return lower;
}

void velk_proto_framer::reset() {
    // Resetting the line framer drops its queued output and any partly received frame too.
    line_.reset();
    reason_.clear();
    header_.Clear();
    have_header_ = false;
}
