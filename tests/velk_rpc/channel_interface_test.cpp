/*
 * Exercises velk_rpc_channel_interface with no socket: two interfaces are paired, and deliver
 * hands each queued tx entry from one to the other's rx_store_block. Packets are routed to
 * handlers registered under a service name. A transaction stays with the sending interface until a
 * response, a failure response, expiry counted by tick_transactions or shutdown completes it
 * through its callback. The tests pin header contents, the codes and texts a transaction ends
 * with, the log lines for bad input and the size limit on outgoing frames.
 */
#include <gtest/gtest.h>

#include <memory>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "foundation/log_capture.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_rpc_channel_interface.h"

namespace {

using text_block = velk_client_rpc::text_block;
using text_transaction = velk_rpc_transaction_fn<text_block, text_block>;

// Moves every outgoing entry of one interface into the other, as the RPC socket would.
int deliver(velk_rpc_channel_interface& from, velk_rpc_channel_interface& to) {
    int n = 0;
    while (from.has_outgoing()) {
        velk_rpc_tx_entry* entry = from.take_outgoing();
        // The payload pointer refers into the entry, so the entry is released only after the
        // receiver has handled the block.
        to.rx_store_block(entry->header, reinterpret_cast<const uint8_t*>(entry->payload.data()),
                          static_cast<uint32_t>(entry->payload.size()));
        velk_rpc_channel_interface::release_outgoing(entry);
        n++;
    }
    return n;
}

// Records what a transaction callback saw. calls counts invocations, so a test can tell a missing
// callback from a repeated one, and code starts at -1 so an untouched record stands out.
struct completion {
    int calls = 0;
    int code = -1;
    std::string text;
    std::string response;
};

// Builds a heap transaction whose callback copies the finished error code, error text and response
// text into done, so done must outlive it. The pointer goes to tx_own_and_send_transaction_ci, and
// the tests never delete it themselves.
text_transaction* make_transaction(const char* service, completion* done, const char* request = "ping") {
    auto* t = new text_transaction(service, [done](text_transaction& finished) {
        done->calls++;
        done->code = finished.error_code;
        done->text = finished.error_text;
        done->response = finished.response.text();
    });
    t->request.set_text(request);
    return t;
}

// Only the first word of the service name picks the handler, compared without case, so "TEXT_BLOCK
// extra" reaches the text_block handler.
TEST(ChannelInterface, PacketReachesItsHandlerByFirstTokenIgnoringCase) {
    velk_rpc_channel_interface sender;
    velk_rpc_channel_interface receiver;
    std::string got;
    receiver.register_packet_handler(new velk_rpc_packet_callback_handler<text_block>(
        "text_block",
        [&](velk_rpc_channel_interface*, const velk_frame_header&, text_block& m) { got += m.text(); }));
    text_block message;
    message.set_text("look\n");
    ASSERT_EQ(sender.tx_send_packet("TEXT_BLOCK extra", message), 1);
    ASSERT_EQ(sender.tx_send_packet("text_block", message), 1);
    EXPECT_EQ(deliver(sender, receiver), 2);
    EXPECT_EQ(got, "look\nlook\n");
}

// 26 and 10 are the lengths of the proto name and the service name. The expected size leaves room
// for those two strings and the frame type, with no other field set.
TEST(ChannelInterface, PacketHeaderHasOnlyNameServiceAndType) {
    velk_rpc_channel_interface sender;
    text_block message;
    sender.tx_send_packet("text_block", message);
    velk_rpc_tx_entry* entry = sender.take_outgoing();
    EXPECT_EQ(entry->header.proto_name(), "velk_client_rpc.text_block");
    EXPECT_EQ(entry->header.rpc_service_name(), "text_block");
    EXPECT_EQ(entry->header.frame_type(), 1);
    EXPECT_EQ(entry->header.ByteSizeLong(), 2 + 26 + 2 + 10 + 3u);
    velk_rpc_channel_interface::release_outgoing(entry);
}

// Service names must be unique without regard to case. A refused handler stays with the caller,
// who deletes it. rpc/ping is already taken before any registration, so a transaction handler
// under that name is refused too.
TEST(ChannelInterface, RegistrationRules) {
    log_capture log;
    velk_rpc_channel_interface iface;
    auto* first = new velk_rpc_raw_packet_handler("text_block", [](auto&, auto, auto) {});
    auto* second = new velk_rpc_raw_packet_handler("TEXT_BLOCK", [](auto&, auto, auto) {});
    EXPECT_EQ(iface.register_packet_handler(first), 1);
    EXPECT_EQ(iface.register_packet_handler(second), 0);
    EXPECT_TRUE(log.contains("register_packet_handler(), duplicate service name 'TEXT_BLOCK'."));
    delete second;
    auto* unnamed = new velk_rpc_raw_packet_handler(nullptr, [](auto&, auto, auto) {});
    EXPECT_EQ(iface.register_packet_handler(unnamed), 0);
    EXPECT_TRUE(log.contains("register_packet_handler(), null service name?"));
    delete unnamed;
    auto* ping = new velk_rpc_transaction_callback_handler<text_block, text_block>("rpc/ping", nullptr);
    EXPECT_EQ(iface.register_transaction_handler(ping), 0) << "the keepalive service is registered";
    delete ping;
}

// Each bad block is logged and dropped without calling the handler: a proto name that differs from
// the handler's type, a payload that fails to parse, an unknown service, and a frame type outside
// the known ones. Only the last case is checked for a return of 0.
TEST(ChannelInterface, BadPacketsAreLoggedAndDropped) {
    log_capture log;
    velk_rpc_channel_interface iface;
    int calls = 0;
    iface.register_packet_handler(new velk_rpc_packet_callback_handler<text_block>(
        "text_block", [&](auto*, auto&, auto&) { calls++; }));
    velk_frame_header header;
    header.set_frame_type(1);
    header.set_rpc_service_name("text_block");
    header.set_proto_name("velk_client_rpc.version_info");
    iface.rx_store_block(header, nullptr, 0);
    EXPECT_TRUE(
        log.contains("Error in velk_rpc_channel_packet_handler::try_extract_proto(), expected proto type "
                     "'velk_client_rpc.text_block', got type 'velk_client_rpc.version_info'."));
    header.set_proto_name("velk_client_rpc.text_block");
    const std::string truncated("\x0a\x10short", 7);
    iface.rx_store_block(header, reinterpret_cast<const uint8_t*>(truncated.data()), 7);
    EXPECT_TRUE(log.contains("parse failed for type 'velk_client_rpc.text_block'."));
    const std::string bad_wire_type("\x0f\x01", 2);  // field 1 with wire type 7
    iface.rx_store_block(header, reinterpret_cast<const uint8_t*>(bad_wire_type.data()), 2);
    EXPECT_EQ(calls, 0);
    header.set_rpc_service_name("nobody");
    iface.rx_store_block(header, nullptr, 0);
    EXPECT_TRUE(log.contains("handle_received_packet(), unknown packet service name 'nobody'."));
    header.set_frame_type(7);
    EXPECT_EQ(iface.rx_store_block(header, nullptr, 0), 0);
    EXPECT_TRUE(log.contains("rx_store_block(), got bogus message type?"));
    header.set_frame_type(1);
    header.set_rpc_service_name("text_block");
    iface.rx_store_block(header, nullptr, 0);
    EXPECT_EQ(calls, 1) << "a null payload is an empty message";
}

// A handler signals failure by setting *code, optionally with *text; a code without text arrives
// with empty text. An unknown service is answered with code 50 and a fixed text. Every answered
// transaction leaves the pending list.
TEST(ChannelInterface, TransactionsAnsweredFailedUnknownAndTimedOut) {
    log_capture log;
    velk_rpc_channel_interface client;
    velk_rpc_channel_interface server;
    server.register_transaction_handler(new velk_rpc_transaction_callback_handler<text_block, text_block>(
        "echo", [](const text_block& request, text_block& response, int* code, std::string* text) {
            if (request.text() == "fail") {
                *code = 77;
                *text = "refused";
            } else if (request.text() == "fail silently") {
                *code = 78;
            } else {
                response.set_text("echo " + request.text());
            }
        }));
    completion answered, failed, silent, unknown, late;
    ASSERT_EQ(client.tx_own_and_send_transaction_ci(make_transaction("echo", &answered)), 1);
    ASSERT_EQ(client.tx_own_and_send_transaction_ci(make_transaction("echo", &failed, "fail")), 1);
    ASSERT_EQ(client.tx_own_and_send_transaction_ci(make_transaction("echo", &silent, "fail silently")), 1);
    ASSERT_EQ(client.tx_own_and_send_transaction_ci(make_transaction("nothing/here", &unknown)), 1);
    // All four requests cross first and then all replies, so each reply finds its own transaction
    // while all four are outstanding at once.
    deliver(client, server);
    deliver(server, client);
    EXPECT_EQ(answered.code, 0);
    EXPECT_EQ(answered.response, "echo ping");
    EXPECT_EQ(failed.code, 77);
    EXPECT_EQ(failed.text, "refused");
    EXPECT_EQ(silent.code, 78);
    EXPECT_EQ(silent.text, "");
    EXPECT_EQ(unknown.code, 50);
    EXPECT_EQ(unknown.text, "Unknown transaction service name");
    EXPECT_TRUE(log.contains("unknown transaction service name 'nothing/here'."));
    EXPECT_EQ(client.pending_count(), 0);

    // No answer: times out on the fifteenth tick; an answer after that is dropped with a log line.
    ASSERT_EQ(client.tx_own_and_send_transaction_ci(make_transaction("echo", &late)), 1);
    for (int tick = 1; tick <= 14; tick++) client.tick_transactions();
    EXPECT_EQ(late.calls, 0);
    client.tick_transactions();
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(late.code, 30);
    EXPECT_EQ(late.text, "transaction timeout");
    // The request queued before the timeout is still delivered. The server's answer then finds no
    // pending transaction and is only logged, leaving calls at 1.
    deliver(client, server);
    deliver(server, client);
    EXPECT_EQ(late.calls, 1);
    EXPECT_TRUE(log.contains("not found, possibly timed out."));
}

// The frame type 3 response carries the transaction's id but a different proto name, so the
// transaction fails with code 4 instead of having the wrong message parsed into its response.
TEST(ChannelInterface, ResponseOfTheWrongTypeIsCode4) {
    velk_rpc_channel_interface client;
    completion done;
    client.tx_own_and_send_transaction_ci(make_transaction("echo", &done));
    velk_rpc_tx_entry* entry = client.take_outgoing();
    velk_frame_header header;
    header.set_frame_type(3);
    header.set_transaction_id(entry->header.transaction_id());
    header.set_proto_name("velk_server_rpc.keepalive_info");
    // The id has already been copied into the new header, so the entry can be released before the
    // response is stored.
    velk_rpc_channel_interface::release_outgoing(entry);
    log_capture log;
    client.rx_store_block(header, nullptr, 0);
    EXPECT_EQ(done.code, 4);
    EXPECT_EQ(done.text, "response proto parse failed");
    EXPECT_TRUE(
        log.contains("Error in velk_rpc_channel_transaction_base::try_extract_proto(), expected proto type"));
}

// A timeout_ms below zero turns expiry off. 100 ticks, well past the fifteen that end a default
// transaction, leave the callback uncalled.
TEST(ChannelInterface, NegativeTimeoutNeverExpires) {
    velk_rpc_channel_interface client;
    completion done;
    auto* t = make_transaction("echo", &done);
    t->timeout_ms = -1;
    client.tx_own_and_send_transaction_ci(t);
    for (int i = 0; i < 100; i++) client.tick_transactions();
    EXPECT_EQ(done.calls, 0);
}

// shutdown fails each pending transaction with the timeout code 30 and disables the interface.
// Later packets and transactions are then refused with 0 and a warning, and a refused transaction
// is destroyed without its callback.
TEST(ChannelInterface, ShutdownFailsPendingAndRefusesSends) {
    log_capture log;
    velk_rpc_channel_interface client;
    completion a, b;
    client.tx_own_and_send_transaction_ci(make_transaction("echo", &a));
    client.tx_own_and_send_transaction_ci(make_transaction("echo", &b));
    client.shutdown();
    EXPECT_EQ(a.code, 30);
    EXPECT_EQ(b.code, 30);
    text_block message;
    EXPECT_EQ(client.tx_send_packet("text_block", message), 0);
    EXPECT_TRUE(
        log.contains("Warning in velk_rpc_channel_interface::tx_send_packet(), service 'text_block', "
                     "interface is disabled."));
    completion c;
    EXPECT_EQ(client.tx_own_and_send_transaction_ci(make_transaction("echo", &c)), 0);
    EXPECT_EQ(c.calls, 0) << "destroyed without a callback";
    EXPECT_TRUE(log.contains("tx_own_and_send_transaction_ci(), service 'echo', interface is disabled."));
}

// A failure response with code 0 and no text goes out as code 1 with a stock message, in a frame
// of type 4, and the missing code is logged.
TEST(ChannelInterface, FailureResponseWithoutCodeIsSentAsOne) {
    log_capture log;
    velk_rpc_channel_interface server;
    server.send_transaction_failure_response(5, 0, nullptr);
    velk_rpc_tx_entry* entry = server.take_outgoing();
    EXPECT_EQ(entry->header.failure_code(), 1);
    EXPECT_EQ(entry->header.failure_message(), "(caller did not specify an error code)");
    EXPECT_EQ(entry->header.frame_type(), 4);
    velk_rpc_channel_interface::release_outgoing(entry);
    EXPECT_TRUE(log.contains("send_transaction_failure_response(), no failure code set."));
}

// 4000000 text bytes encode as a one-byte tag, a four-byte length varint and the text, 4000005
// bytes in all. That is over the 4000000-byte limit the line framer tests also check, so nothing
// is queued.
TEST(ChannelInterface, OversizePacketIsRefused) {
    log_capture log;
    velk_rpc_channel_interface iface;
    text_block message;
    message.set_text(std::string(4000000, 'x'));
    EXPECT_EQ(iface.tx_send_packet("text_block", message), 0);
    EXPECT_TRUE(log.contains("service 'text_block', proto frame size 4000005 is too large."));
    EXPECT_FALSE(iface.has_outgoing());
}

}  // namespace
