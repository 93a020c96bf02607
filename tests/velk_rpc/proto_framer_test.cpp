/*
 * Exercises velk_proto_framer as a two-layer framer. Each block goes out as a line frame holding
 * the serialized velk_frame_header, followed by a line frame holding the payload. On receive, a
 * failure at either layer ends rx_get_block_available with a failure_reason string that names the
 * layer, and the message is logged. On send, an oversized payload is refused with 0 and a logged
 * error.
 */
#include <gtest/gtest.h>

#include "foundation/log_capture.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_proto_framer.h"

namespace {

// Feeds raw bytes into the framer's receive side, as if they had been read from a socket.
void store(velk_proto_framer& framer, const std::string& bytes) {
    framer.rx_store_framed_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(ProtoFramer, HeaderAndEmptyPayloadMakeTwoLineFrames) {
    velk_proto_framer sender;
    velk_frame_header header;
    header.set_proto_name("velk_client_rpc.text_block");
    header.set_rpc_service_name("text_block");
    header.set_frame_type(1);
    // A return of 1 means the block was queued. The oversize test below gets 0.
    ASSERT_EQ(sender.tx_send_block(header, nullptr, 0), 1);
    // Sizes the buffer from tx_pending so a single tx_get_bytes call takes every queued byte.
    std::string bytes(sender.line_framer().tx_pending(), '\0');
    sender.line_framer().tx_get_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const std::string serialized = header.SerializeAsString();
    EXPECT_EQ(bytes, line_frame(serialized) + line_frame(""));
    // A plain packet header carries only proto_name, rpc_service_name and frame_type.
    EXPECT_EQ(serialized, std::string("\x0a\x1avelk_client_rpc.text_block", 28) + "\x52\x0atext_block" +
                              std::string("\xa0\x01\x01", 3));

    velk_proto_framer receiver;
    store(receiver, bytes);
    const velk_frame_header* got = nullptr;
    const uint8_t* payload = nullptr;
    // Starts at 99 so the later check for 0 proves that rx_get_block wrote the size of the empty
    // payload.
    uint32_t size = 99;
    ASSERT_TRUE(receiver.rx_get_block(&got, &payload, &size));
    EXPECT_EQ(got->rpc_service_name(), "text_block");
    EXPECT_EQ(size, 0u);
}

TEST(ProtoFramer, UnparsableHeaderFailsWithProtoParseFailed) {
    log_capture log;
    velk_proto_framer framer;
    // The line frame itself is intact, but the header inside claims 0x50 (80) bytes and carries
    // only 9. Only the protobuf parse of the header fails.
    store(framer, line_frame(std::string("\x0a\x50truncated", 11)) + line_frame(""));
    EXPECT_FALSE(framer.rx_get_block_available());
    EXPECT_STREQ(framer.failure_reason(), "proto parse failed");
    EXPECT_TRUE(log.contains("Error in velk_proto_framer::rx_get_block_available(), proto parse failed"));
}

TEST(ProtoFramer, LineFailureBecomesTheReason) {
    log_capture log;
    velk_proto_framer framer;
    std::string bytes = line_frame("x");
    // Flips one bit of a single line frame, so the failure is reported by the line layer rather
    // than by the proto parse.
    bytes[9] ^= 1;
    store(framer, bytes);
    EXPECT_FALSE(framer.rx_get_block_available());
    EXPECT_STREQ(framer.failure_reason(), "receive data corruption");
    EXPECT_TRUE(log.contains("lower layer failed - receive data corruption"));
}

TEST(ProtoFramer, PayloadCorruptionIsBlockUnframerFailure2) {
    log_capture log;
    velk_proto_framer framer;
    velk_frame_header header;
    header.set_frame_type(1);
    std::string bytes = rpc_frame(header, "payload");
    // Corrupts the last byte, which lies in the payload frame. The reason gets the "block unframer
    // failure 2" prefix, which separates it from a header-frame failure.
    bytes[bytes.size() - 1] ^= 1;
    store(framer, bytes);
    EXPECT_FALSE(framer.rx_get_block_available());
    EXPECT_STREQ(framer.failure_reason(), "block unframer failure 2 - receive data corruption");
}

TEST(ProtoFramer, OversizePayloadIsRefused) {
    log_capture log;
    velk_proto_framer framer;
    velk_frame_header header;
    std::string big(4000001, 'x');
    // The send is refused with 0 before anything is framed, and the log names the rejected size.
    EXPECT_EQ(framer.tx_send_block(header, big.data(), 4000001), 0);
    EXPECT_TRUE(
        log.contains("Error in velk_proto_framer::tx_send_block(), data frame size 4000001 is too large."));
}

}  // namespace
