// Connection sockets in both roles over loopback, driven by main-loop passes on the test clock.

#include "net/velk_server_socket_writeable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/log_capture.h"
#include "net/socket_wait.h"
#include "net/velk_ssl.h"
#include "tests/net/net_test_support.h"

namespace {

// Each test runs twice through the bool parameter: false for plain TCP, true for TLS, named
// "plain" and "tls" by the instantiation below.
class connection_test : public net_loop_fixture, public ::testing::WithParamInterface<bool> {
  protected:
    // Passed both to the listener and to every probe, so both ends of a pair always agree on
    // whether TLS is used.
    bool tls() const { return GetParam(); }

    // A client probe connected to a registered listener and the probe the listener made for it.
    void connect_pair() {
        // The listener adds a record and a probe to these vectors for each connection it accepts;
        // connect_pair reads index 0 of each, so it expects exactly one accepted connection per
        // test.
        listener = listen(tls(), &server_records, &server_sockets);
        client = new probe_socket(tls());
        // The record is kept through its own shared_ptr so its counts stay readable when the
        // socket is gone, as the tests that wait on destroyed need.
        client_record = client->record;
        // start_connection answers 1 when the connect was begun and 0 when it was refused at the
        // start, as BadStartArgumentsAreRefused shows.
        ASSERT_EQ(1, client->start_connection("127.0.0.1", listener->port));
        // All three conditions are waited on together because the client's success and the
        // listener's accept come in separate passes and in either order.
        ASSERT_TRUE(pump_until([&] {
            return client_record->successes == 1 && server_records.size() == 1 &&
                   server_records[0]->accepted == 1;
        }));
        server = server_sockets[0];
        server_record = server_records[0];
        // By the time both sides report success any TLS handshake is done, so both are connected;
        // the ssl checks show each end has a TLS object exactly when the parameter asks for one.
        EXPECT_EQ(velk_server_socket_writeable::STATE_CONNECTED, client->get_state());
        EXPECT_EQ(velk_server_socket_writeable::STATE_CONNECTED, server->get_state());
        EXPECT_EQ(tls(), client->ssl != nullptr);
        EXPECT_EQ(tls(), server->ssl != nullptr);
    }

    velk_server_socket_listener* listener = nullptr;
    // Filled in accept order by the listener; index 0 is the end of the client's connection.
    std::vector<std::shared_ptr<probe_record>> server_records;
    std::vector<probe_socket*> server_sockets;
    probe_socket* client = nullptr;
    probe_socket* server = nullptr;
    std::shared_ptr<probe_record> client_record;
    std::shared_ptr<probe_record> server_record;
};

TEST_P(connection_test, ConnectsAcceptsAndCarriesDataBothWays) {
    connect_pair();
    EXPECT_STREQ("127.0.0.1", client->peer_ip);
    EXPECT_STREQ("127.0.0.1", server->peer_ip);
    EXPECT_EQ(listener->port, server->port);

    // Several socket buffers each way, so the write pass loops and the read pass reads many records.
    const std::string upstream = pattern_bytes(300000, 1);
    const std::string downstream = pattern_bytes(1100000, 2);
    // Setting outgoing only queues the bytes; the passes inside pump_until write them out and read
    // them in.
    client->outgoing = upstream;
    server->outgoing = downstream;
    // The >= comparisons end the wait even if more arrived than was sent, so the equality checks
    // below report the difference instead of the wait timing out.
    ASSERT_TRUE(pump_until([&] {
        return server_record->received.size() >= upstream.size() &&
               client_record->received.size() >= downstream.size();
    }));
    // EXPECT_TRUE on == keeps megabyte strings out of a failure message, which EXPECT_EQ would
    // print in full.
    EXPECT_TRUE(server_record->received == upstream);
    EXPECT_TRUE(client_record->received == downstream);
    // Each counter follows the client's own direction and counts payload bytes in both modes:
    // write_bytes is 300,000 sent, read_bytes is 1,100,000 received, even when TLS adds its own
    // framing.
    EXPECT_EQ(upstream.size(), client->write_bytes);
    EXPECT_EQ(downstream.size(), client->read_bytes);
    // Neither end recorded a close, so heavy traffic in both directions raised no delayed close
    // and no transport failure.
    EXPECT_TRUE(client_record->closes.empty());
    EXPECT_TRUE(server_record->closes.empty());
}

// A window waiting in its toolkit watches these: a socket that is closing is no longer read, so
// waiting on its input would wake the window again and again.
TEST_P(connection_test, SocketsToWaitOnLeaveOutAClosingSocket) {
    connect_pair();
    std::vector<platform_socket> handles;
    // The handles come back as platform handles, not socket objects, so the lambda below matches
    // on each socket's net.handle.
    ASSERT_TRUE(sockets_to_wait_on(&handles));
    auto watched = [&](const velk_server_socket* socket) {
        return std::find(handles.begin(), handles.end(), socket->net.handle) != handles.end();
    };
    EXPECT_TRUE(watched(client));
    EXPECT_TRUE(watched(server));
    EXPECT_TRUE(watched(listener));
    // A close_time in the future marks the socket as closing; 1000 seconds ahead keeps the test
    // clock from reaching it while the test runs.
    client->close_time = velk_socket_now_seconds() + 1000;
    ASSERT_TRUE(sockets_to_wait_on(&handles));
    EXPECT_FALSE(watched(client));
    EXPECT_TRUE(watched(server));
    // Setting close_time back to 0 makes the client an ordinary connected socket again before
    // teardown.
    client->close_time = 0;
}

TEST_P(connection_test, ByteCountersGoPastTwoGibibytes) {
    connect_pair();
    // As if 2 GiB had already passed each way.
    const uint64_t before = (uint64_t{1} << 31) - 1000;
    client->write_bytes = client->read_bytes = before;
    // The counts are only checked to grow past before, since how many reads and writes carry the
    // data depends on the passes.
    client->write_count = client->read_count = before;
    const std::string upstream = pattern_bytes(70000, 4);
    const std::string downstream = pattern_bytes(90000, 5);
    client->outgoing = upstream;
    server->outgoing = downstream;
    ASSERT_TRUE(pump_until([&] {
        return server_record->received.size() >= upstream.size() &&
               client_record->received.size() >= downstream.size();
    }));
    EXPECT_EQ(before + upstream.size(), client->write_bytes);
    EXPECT_EQ(before + downstream.size(), client->read_bytes);
    EXPECT_GT(client->write_count, before);
    EXPECT_GT(client->read_count, before);
}

TEST_P(connection_test, DelayedCloseDrainsOutputThenEndsWithoutWaitingTenSeconds) {
    connect_pair();
    // Two million bytes is far more than a single pass writes, so output is still queued when
    // close_delayed is called.
    const std::string tail = pattern_bytes(2000000, 3);
    server->outgoing = tail;
    // close_delayed sets the state to STATE_IDLE at once while the queued output keeps going out;
    // the server is destroyed only after that output has drained.
    server->close_delayed("done");
    EXPECT_EQ(velk_server_socket_writeable::STATE_IDLE, server->get_state());
    ASSERT_TRUE(pump_until([&] { return server_record->destroyed; }));
    // The client sees the end only after the server is gone; its close reason then tells how the
    // stream ended.
    ASSERT_TRUE(pump_until([&] { return !client_record->closes.empty(); }));
    EXPECT_TRUE(client_record->received == tail);
    // A drained TLS stream ends with a close notification; a plain one with the end of the stream.
    EXPECT_EQ(tls() ? "failed:ssl close on read" : "failed:read fail", client_record->closes[0]);
    // The server records exactly one close, the delayed one, with its reason behind the "delayed:"
    // prefix.
    EXPECT_EQ(std::vector<std::string>{"delayed:done"}, server_record->closes);
}

TEST_P(connection_test, PeerFailingMidStreamEndsTheConnection) {
    connect_pair();
    server->outgoing = pattern_bytes(50000, 4);
    // Waiting for all 50,000 bytes makes the failure strike a stream that has already carried
    // data.
    ASSERT_TRUE(pump_until([&] { return client_record->received.size() == 50000; }));
    // Unlike close_delayed there is no drain: by the time the client notices the end, the server
    // is already destroyed.
    server->transport_failed("test failure");
    ASSERT_TRUE(pump_until([&] { return !client_record->closes.empty(); }));
    EXPECT_TRUE(server_record->destroyed);
    // The failed side's handle is closed without a TLS close notification.
    EXPECT_EQ(tls() ? "failed:ssl close on read syscall" : "failed:read fail", client_record->closes[0]);
    // The client is destroyed after its own failure close, leaving the listener as the only
    // registered socket.
    ASSERT_TRUE(pump_until([&] { return client_record->destroyed; }));
    EXPECT_EQ(1, velk_server_socket::registry_count());  // only the listener is left
}

TEST_P(connection_test, DelayedCloseThatCannotDrainEndsAfterTenSeconds) {
    connect_pair();
    // With the client not reading, the server's writes back up once the kernel buffers on both
    // sides are full.
    client->read_paused = true;  // the peer stops reading, so the kernel buffers fill up
    server->outgoing = pattern_bytes(16 * 1024 * 1024, 5);
    // 200 passes give the server time to fill those buffers; the assert then confirms output is
    // still queued, which the rest of the test needs.
    pump(200);
    ASSERT_FALSE(server->outgoing.empty());
    server->close_delayed("give up");
    // Nine test-clock seconds fall short of the ten-second limit, so the server must still be
    // registered; one more second reaches it and the next passes destroy it.
    advance_seconds(9);
    pump(20);
    EXPECT_TRUE(is_registered(server));
    advance_seconds(1);
    pump(2);
    EXPECT_TRUE(server_record->destroyed);
}

// ::testing::Bool() gives false, then true; the generator turns them into the "plain" and "tls"
// name suffixes.
INSTANTIATE_TEST_SUITE_P(plain_and_tls, connection_test, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                             return param_info.param ? "tls" : "plain";
                         });

class connection_failure_test : public net_loop_fixture {};

TEST_F(connection_failure_test, RefusedConnectIsReportedAsConnectionRefused) {
    // TLS is on, yet the refusal comes before any handshake could begin.
    auto* client = new probe_socket(true);
    auto record = client->record;
    int port = unused_loopback_port();
    // The result is not checked, since both paths end in the same single start_failures entry.
    client->start_connection("127.0.0.1", port);  // refused at once or after "in progress"
    ASSERT_TRUE(pump_until([&] { return !record->start_failures.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"connection refused"}, record->start_failures);
    // After a start failure the socket is destroyed by the loop.
    ASSERT_TRUE(pump_until([&] { return record->destroyed; }));
}

TEST_F(connection_failure_test, ConnectThatNeverCompletesTimesOutAfterTenSeconds) {
    // A listener that never accepts, with its backlog filled: further connects stay pending.
    raw_listener full(0);
    std::vector<platform_socket> fillers;
    // The fillers are non-blocking, so each connect returns at once even while it stays pending.
    for (int i = 0; i < 4; ++i) {
        platform_socket filler = platform_socket_create_tcp();
        platform_socket_set_nonblocking(filler, true);
        platform_ipv4_address address;
        address.family = platform_af_inet;
        address.port_be = platform_htons(static_cast<uint16_t>(full.port));
        platform_inet_addr("127.0.0.1", &address.address_be);
        platform_socket_connect(filler, address);
        fillers.push_back(filler);
    }
    auto* client = new probe_socket(false);
    auto record = client->record;
    ASSERT_EQ(1, client->start_connection("127.0.0.1", full.port));
    // Nine seconds of test clock with passes on both sides of it still leave the client in
    // STATE_TCP_CONNECTING with no failure reported.
    pump(50);
    advance_seconds(9);
    pump(50);
    EXPECT_TRUE(record->start_failures.empty());
    EXPECT_EQ(velk_server_socket_writeable::STATE_TCP_CONNECTING, client->get_state());
    // The tenth second reaches the limit, and a single pass is enough to report the time-out.
    advance_seconds(1);
    pump(1);
    EXPECT_EQ(std::vector<std::string>{"connection start timed out"}, record->start_failures);
    // Nothing else owns the fillers, so the test closes them itself.
    for (platform_socket filler : fillers) {
        platform_socket_close(filler);
    }
}

TEST_F(connection_failure_test, TlsPeerThatNeverAnswersLeavesTheHandshakeWaiting) {
    raw_listener silent;
    auto* client = new probe_socket(true);
    auto record = client->record;
    ASSERT_EQ(1, client->start_connection("127.0.0.1", silent.port));
    // The kernel finishes the TCP handshake from the listener's backlog, so the client reaches
    // STATE_TLS_CONNECTING before the test accepts.
    ASSERT_TRUE(pump_until(
        [&] { return client->get_state() == velk_server_socket_writeable::STATE_TLS_CONNECTING; }));
    // The accepted handle is held open and never sent anything, so the handshake can only wait.
    platform_socket peer = silent.accept_one();
    // 120 seconds is far past the ten-second limit of the TCP stage, showing that limit does not
    // cover the TLS stage.
    advance_seconds(120);
    pump(50);
    // There is no handshake time-out at this level; the RPC socket's connect deadline ends such a
    // connection.
    EXPECT_EQ(velk_server_socket_writeable::STATE_TLS_CONNECTING, client->get_state());
    EXPECT_EQ(0, record->successes);
    EXPECT_TRUE(record->start_failures.empty());
    // Closing the peer is what ends the wait: the client then reports "unexpected ssl close" as a
    // start failure.
    platform_socket_close(peer);
    ASSERT_TRUE(pump_until([&] { return !record->start_failures.empty(); }));
    EXPECT_EQ("unexpected ssl close", record->start_failures[0]);
}

TEST_F(connection_failure_test, TlsSocketWithoutATlsObjectFailsInsteadOfGoingOnInTheClear) {
    raw_listener peer_side;
    // The reset comes before the probe is made, so its constructor finds no client context and
    // leaves ssl null.
    velk_ssl_reset_for_tests();  // no client context: the TLS object cannot be made
    log_capture log;
    auto* client = new probe_socket(true);
    auto record = client->record;
    EXPECT_EQ(nullptr, client->ssl);
    ASSERT_EQ(1, client->start_connection("127.0.0.1", peer_side.port));
    // EXPECT rather than ASSERT, so velk_ssl_network_startup still runs and restores the client
    // context for later tests even if this wait fails.
    EXPECT_TRUE(pump_until([&] { return !record->start_failures.empty() || record->successes > 0; }));
    ASSERT_TRUE(velk_ssl_network_startup());
    EXPECT_EQ(0, record->successes);
    // The start fails with "no ssl context?" instead of succeeding, so a TLS socket without a TLS
    // object does not carry on as plain TCP.
    EXPECT_EQ(std::vector<std::string>{"no ssl context?"}, record->start_failures);
    EXPECT_TRUE(log.contains("start_ssl_connect(), no ssl context?")) << log.text();
}

TEST_F(connection_failure_test, PlainPeerClosingMidStreamDeliversItsBytesFirst) {
    raw_listener peer_side;
    auto* client = new probe_socket(false);
    auto record = client->record;
    ASSERT_EQ(1, client->start_connection("127.0.0.1", peer_side.port));
    // Over plain TCP, success comes as soon as the kernel completes the connect, before the test
    // accepts.
    ASSERT_TRUE(pump_until([&] { return record->successes == 1; }));
    platform_socket peer = peer_side.accept_one();
    const std::string data = pattern_bytes(70000, 6);
    // The 70,000 bytes are sent and the peer closed straight away; all of them must reach received
    // before the close is reported.
    ASSERT_TRUE(raw_send_all(peer, data));
    platform_socket_close(peer);
    ASSERT_TRUE(pump_until([&] { return !record->closes.empty(); }));
    EXPECT_TRUE(record->received == data);
    // The orderly end of stream is reported under the same "read fail" reason as a failed read.
    EXPECT_EQ(std::vector<std::string>{"failed:read fail"}, record->closes);
}

TEST_F(connection_failure_test, BadStartArgumentsAreRefused) {
    log_capture log;
    auto* client = new probe_socket(false);
    // Port 0 is refused with answer 0 and a logged soft failure.
    EXPECT_EQ(0, client->start_connection("127.0.0.1", 0));
    EXPECT_TRUE(
        log.contains("velk_server_socket.softfail Invalid port number passed in to start_connection()"));
    // An address that cannot be parsed also answers 0; after both calls the socket is still idle
    // with no handle open.
    EXPECT_EQ(0, client->start_connection("not an address", 4103));
    EXPECT_EQ(velk_server_socket_writeable::STATE_IDLE, client->get_state());
    EXPECT_FALSE(client->net.is_open());
}

TEST_F(connection_failure_test, CloseNotificationRaisedInsideACloseIsIgnored) {
    auto* socket = new probe_socket(false);
    auto record = socket->record;
    // on_close runs inside the close, so the two calls in it are nested closes.
    socket->on_close = [](probe_socket* self) {
        self->transport_failed("again");
        self->close_delayed("and again");
    };
    // Only "failed:first" comes from this call; the nested transport_failed and close_delayed from
    // on_close are dropped.
    socket->transport_failed("first");
    socket->close_delayed("second");  // a later, separate close is still handled
    EXPECT_EQ((std::vector<std::string>{"failed:first", "delayed:second"}), record->closes);
    // in_close is back to 0 after each close, so it only marks a close in progress.
    EXPECT_EQ(0, socket->in_close);
}

TEST_F(connection_failure_test, DefaultSlotsReportMissingHandlersAndZeroLatency) {
    // bare_socket leaves start_connection_success, start_connection_failed and get_latency to
    // velk_server_socket_writeable, so their default behaviour is what is tested here.
    struct bare_socket : velk_server_socket_writeable {
        bare_socket() : velk_server_socket_writeable(0, false) {}
        const char* get_peer_name() override { return nullptr; }
        const char* get_type_name() override { return "bare"; }
        void process() override {}
        void tick() override {}
        void write(const char*) override {}
        void do_delayed_close(const char* r) override { velk_server_socket_writeable::do_delayed_close(r); }
        void do_transport_failed_close(const char* r) override {
            velk_server_socket_writeable::do_transport_failed_close(r);
        }
        const char* get_failure_reason() override { return nullptr; }
        velk_socket_buffer* get_next_outgoing_buffer() override { return nullptr; }
        void read_connected() override {}
    };
    log_capture log;
    auto* socket = new bare_socket;
    socket->start_connection_success();
    socket->start_connection_failed("x");
    EXPECT_TRUE(log.contains(
        "Error in velk_server_socket_writeable::start_connection_success(), no handler defined."));
    EXPECT_TRUE(log.contains(
        "Error in velk_server_socket_writeable::start_connection_failed(), no handler defined."));
    // The 7s show which outputs are written: the three non-null pointers are set to 0, the null
    // third slot is skipped, and get_latency answers false.
    int32_t figures[4] = {7, 7, 7, 7};
    EXPECT_FALSE(socket->get_latency(&figures[0], &figures[1], nullptr, &figures[3]));
    EXPECT_EQ(0, figures[0]);
    EXPECT_EQ(0, figures[1]);
    EXPECT_EQ(7, figures[2]);
    EXPECT_EQ(0, figures[3]);
}

}  // namespace
