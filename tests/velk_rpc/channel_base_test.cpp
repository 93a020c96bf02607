/*
 * Drives the handshake of velk_rpc_channel_base for both roles through its byte interface.
 * rx_store_bytes feeds in received text, the test helper drain returns what the channel wants to
 * send, and state() and failure_reason() show the outcome. A client must have its REQUEST line
 * taken before any reply is stored. A server reports its failure only once its NACK line has been
 * drained. Table cases pin the exact request, reply and failure strings for each mode, and further
 * tests cover long trash, a too-small send buffer and frames that arrive in the same read as the
 * ACK.
 */
#include <gtest/gtest.h>

#include "foundation/log_capture.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_rpc_channel_base.h"

namespace {

// Wraps rx_store_bytes so that literals and std::string contents, including embedded binary
// frames, are stored with their full length.
void store(velk_rpc_channel_base& channel, const std::string& bytes) {
    channel.rx_store_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Mode 1 asks only for the authenticated protocol, mode 2 offers both with the authenticated one
// first, and mode 3 asks only for the noauth variant. Once its line has been taken, each client
// waits for a reply.
TEST(ChannelBase, RequestLineFollowsTheMode) {
    const struct {
        int mode;
        const char* line;
    } cases[] = {
        {1, "REQUEST velk_proto_rpc_1.0\n"},
        {2, "REQUEST velk_proto_rpc_1.0 velk_proto_rpc_1.0_noauth\n"},
        {3, "REQUEST velk_proto_rpc_1.0_noauth\n"},
    };
    for (const auto& c : cases) {
        velk_rpc_channel_base channel(velk_rpc_channel_base::role_client, c.mode);
        EXPECT_EQ(drain(channel), c.line);
        EXPECT_EQ(channel.state(), velk_rpc_channel_base::state_client_wait_reply);
    }
}

// The table expects state 6 for an accepted reply and state 5 for a refused one. Keywords and
// protocol names match without regard to case, and words after the first protocol are ignored. A
// trailing \r is kept as part of the protocol name, so a CRLF reply is refused.
TEST(ChannelBase, ClientRepliesTable) {
    const struct {
        const char* reply;
        int state;
        const char* failure;
    } cases[] = {
        {"ACK velk_proto_rpc_1.0\n", 6, nullptr},
        {"ack VELK_PROTO_RPC_1.0\n", 6, nullptr},
        {"ACK velk_proto_rpc_1.0 extra words\n", 6, nullptr},
        {"NACK\n", 5, "server had no matching protocols"},
        {"NACK no valid protocols\n", 5, "server had no matching protocols: no valid protocols"},
        {"ACK\n", 5, "bad server ack - no args found"},
        {"ACK velk_proto_rpc_2.0\n", 5, "bad server protocol - all request types invalid or unknown"},
        // A client that asked for authentication never accepts a server waiving it.
        {"ACK velk_proto_rpc_1.0_noauth\n", 5, "bad server protocol - all request types invalid or unknown"},
        {"REQUEST velk_proto_rpc_1.0\n", 5,
         "server sent us REQUEST instead of ack, perhaps not in server mode?"},
        {"HELLO\n", 5, "server sent us trash instead of ack"},
        {"\n", 5, "server sent us trash instead of ack"},
        {"ACK velk_proto_rpc_1.0\r\n", 5, "bad server protocol - all request types invalid or unknown"},
    };
    for (const auto& c : cases) {
        velk_rpc_channel_base channel(velk_rpc_channel_base::role_client, velk_rpc_channel_base::mode_auth);
        // The request must be taken first; otherwise the reply counts as early bytes, as
        // EarlyBytesAndTrash shows.
        drain(channel);
        store(channel, c.reply);
        EXPECT_EQ(channel.state(), c.state) << c.reply;
        if (c.failure) {
            ASSERT_NE(channel.failure_reason(), nullptr) << c.reply;
            EXPECT_STREQ(channel.failure_reason(), c.failure) << c.reply;
        } else {
            EXPECT_EQ(channel.failure_reason(), nullptr);
            // A successful reply leaves protocol 1 as the negotiated one.
            EXPECT_EQ(channel.negotiated_protocol(), 1);
        }
    }
}

// Storing a reply before the request has been drained fails at once. Without a newline, 3000 bytes
// of trash still leave the client waiting, but 6000 fail it. After that failure the channel offers
// no receive space and stores nothing.
TEST(ChannelBase, EarlyBytesAndTrash) {
    velk_rpc_channel_base early(velk_rpc_channel_base::role_client, 1);
    store(early, "ACK velk_proto_rpc_1.0\n");
    EXPECT_STREQ(early.failure_reason(), "bad server protocol - got early bytes");

    velk_rpc_channel_base trash(velk_rpc_channel_base::role_client, 1);
    drain(trash);
    store(trash, std::string(3000, 'a'));
    EXPECT_EQ(trash.state(), velk_rpc_channel_base::state_client_wait_reply);
    store(trash, std::string(3000, 'a'));
    EXPECT_STREQ(trash.failure_reason(), "bad server protocol - got lots of trash");
    EXPECT_EQ(trash.rx_space(), 0);
    EXPECT_EQ(trash.rx_store_bytes("x", 1), 0u);
}

// The bytes after the ACK's newline are passed on to the framer rather than dropped, so a frame
// sent right behind the ACK comes out of framer().rx_get_block with its header and payload intact.
TEST(ChannelBase, FramedBytesInTheSameReadAsTheAckAreKept) {
    velk_rpc_channel_base channel(velk_rpc_channel_base::role_client, 1);
    drain(channel);
    velk_frame_header header;
    header.set_frame_type(1);
    header.set_rpc_service_name("text_block");
    store(channel, "ACK velk_proto_rpc_1.0\n" + rpc_frame(header, "abc"));
    const velk_frame_header* got = nullptr;
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(channel.framer().rx_get_block(&got, &payload, &size));
    EXPECT_EQ(got->rpc_service_name(), "text_block");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload), size), "abc");
}

// A server chooses by its own mode, not by the order of the client's list. In mode 1, a request
// listing noauth first is still answered with the authenticated protocol. In mode 3, noauth is
// picked from a request that lists both.
TEST(ChannelBase, ServerRequestsTable) {
    const struct {
        int mode;
        const char* request;
        const char* reply;
        const char* failure;
    } cases[] = {
        {1, "REQUEST velk_proto_rpc_1.0\n", "ACK velk_proto_rpc_1.0\n", nullptr},
        {1, "request VELK_PROTO_RPC_1.0_noauth velk_proto_rpc_1.0\n", "ACK velk_proto_rpc_1.0\n", nullptr},
        {2, "REQUEST velk_proto_rpc_1.0_noauth\n", "ACK velk_proto_rpc_1.0_noauth\n", nullptr},
        {3, "REQUEST velk_proto_rpc_1.0 velk_proto_rpc_1.0_noauth\n", "ACK velk_proto_rpc_1.0_noauth\n",
         nullptr},
        {1, "REQUEST velk_proto_rpc_1.0_noauth\n", "NACK no valid protocols\n",
         "bad client protocol - all request types invalid or unknown"},
        {3, "REQUEST velk_proto_rpc_1.0\n", "NACK no valid protocols\n",
         "bad client protocol - all request types invalid or unknown"},
        {1, "REQUEST\n", "NACK bad request args\n", "bad client protocol - no request args found"},
        {1, "GET / HTTP/1.0\n", "NACK bad request\n", "bad client protocol - no request found"},
    };
    for (const auto& c : cases) {
        velk_rpc_channel_base channel(velk_rpc_channel_base::role_server, c.mode);
        store(channel, c.request);
        // Until the NACK has been sent, failure_reason stays null, so a caller keeps draining
        // until the refusal has gone out.
        if (c.failure) {
            EXPECT_EQ(channel.failure_reason(), nullptr) << "NACK still to be sent";
        }
        EXPECT_EQ(drain(channel), c.reply) << c.request;
        if (c.failure) {
            EXPECT_EQ(channel.state(), velk_rpc_channel_base::state_failed);
            EXPECT_STREQ(channel.failure_reason(), c.failure);
        } else {
            EXPECT_EQ(channel.state(), velk_rpc_channel_base::state_negotiated);
        }
    }
    // 6000 bytes with no newline are answered with a plain NACK bad request before the channel
    // fails.
    velk_rpc_channel_base trash(velk_rpc_channel_base::role_server, 1);
    store(trash, std::string(6000, 'x'));
    EXPECT_EQ(drain(trash), "NACK bad request\n");
    EXPECT_STREQ(trash.failure_reason(), "bad client protocol - got lots of trash");
}

// 27 is the length of "REQUEST velk_proto_rpc_1.0\n" (8 + 18 + 1). A 10-byte buffer cannot take
// the whole line, so the client sends nothing, logs both sizes and fails.
TEST(ChannelBase, TooSmallBufferForTheRequestFails) {
    log_capture log;
    velk_rpc_channel_base channel(velk_rpc_channel_base::role_client, 1);
    char buffer[10];
    EXPECT_EQ(channel.tx_get_bytes(buffer, sizeof(buffer)), 0u);
    EXPECT_TRUE(
        log.contains("velk_rpc_channel_base tx buffer needs at least 27 bytes for initial negotiation "
                     "string, only got 10."));
    EXPECT_EQ(channel.state(), velk_rpc_channel_base::state_failed);
}

// line_frame("x") is a 10-byte header plus one payload byte, so size - 3 points at byte 8 of the
// frame, the low byte of its header checksum. The framer's failure then becomes the channel's
// reason.
TEST(ChannelBase, FramingFailureBecomesTheChannelReason) {
    log_capture log;
    velk_rpc_channel_base channel(velk_rpc_channel_base::role_client, 1);
    drain(channel);
    std::string bytes = "ACK velk_proto_rpc_1.0\n" + line_frame("x");
    bytes[bytes.size() - 3] ^= 1;
    store(channel, bytes);
    EXPECT_STREQ(channel.failure_reason(), "receive data corruption");
}

}  // namespace
