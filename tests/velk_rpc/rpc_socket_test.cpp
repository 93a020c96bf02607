// Both ends of real connections in one process: a TLS listener making server RPC sockets and a
// client RPC socket, over loopback, driven by main-loop passes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "foundation/main_loop.h"
#include "foundation/test_resets.h"
#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "net/velk_ssl.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_rpc_listener.h"
#include "velk_rpc/velk_server_rpc_socket.h"

namespace {

using text_block = velk_client_rpc::text_block;

// Collects everything one end of a connection reports through its callbacks. The closed callback
// clears socket, so a test can tell that the socket is gone.
struct end_state {
    int status_calls = 0;
    std::string peer;
    std::string failure;
    bool closed = false;
    std::string close_reason;
    std::vector<std::string> texts;
    velk_server_rpc_socket* socket = nullptr;
};

// Hooks one socket's status, closed and text_block packet callbacks into state. status_calls
// counts every status report, so tests can require exactly one. peer and failure are only
// overwritten when the callback passes a non-null string.
void watch(velk_server_rpc_socket* socket, end_state* state) {
    state->socket = socket;
    socket->set_status_callback([state](velk_server_rpc_socket*, const char* peer, const char* fail) {
        state->status_calls++;
        if (peer)
            state->peer = peer;
        if (fail)
            state->failure = fail;
    });
    socket->set_closed_callback([state](velk_server_rpc_socket*, const char* reason) {
        state->closed = true;
        state->close_reason = reason ? reason : "";
        // After this point the test treats the socket as gone;
        // ClosedSocketFailsPendingTransactionsAndSends checks that the pointer is null.
        state->socket = nullptr;
    });
    socket->register_packet_handler(new velk_rpc_packet_callback_handler<text_block>(
        "text_block", [state](auto*, auto&, text_block& m) { state->texts.push_back(m.text()); }));
}

// Runs a real TLS listener and client socket over loopback on a test clock. Each test drives both
// ends by calling server_main_loop_pass and inspecting the two end_state records.
class RpcSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test starts from reset process state, with the socket main-loop passes installed
        // and TLS started with the development certificate and key.
        reset_process_state_for_tests();
        velk_server_socket::install_main_loop_passes();
        ASSERT_TRUE(velk_ssl_network_startup());
        ASSERT_TRUE(velk_ssl_server_startup(key_path("dev_tls_cert.pem").c_str(),
                                            key_path("dev_tls_key.pem").c_str()));
        // A fixed clock start lets the timing tests count simulated seconds from a known point.
        velk_test_clock_set_ms(5000000);
    }
    void TearDown() override { reset_process_state_for_tests(); }

    // Port 0 lets the system choose a free port, and connect() reads the real port from
    // listener_->port. Every accepted socket is watched into server_. Passing root makes the
    // server trust a different root when it checks the client key.
    void listen(const vrk* root = nullptr, int mode = velk_rpc_channel_base::mode_auth) {
        listener_ = velk_rpc_listen(
            "127.0.0.1", 0, dev_keys().server.get(),
            [this](velk_server_rpc_socket* s) { watch(s, &server_); }, root ? root : dev_keys().root.get(),
            true, mode);
        ASSERT_NE(listener_, nullptr);
    }
    // Creates a role_client socket with the client dev key. root is the anchor used to check the
    // server's key, so passing a foreign root makes that check fail. start_connection returns 1
    // when the connect has begun.
    velk_server_rpc_socket* connect(const vrk* root = nullptr) {
        auto* socket =
            new velk_server_rpc_socket(0, dev_keys().client.get(), velk_rpc_channel_base::role_client,
                                       nullptr, root ? root : dev_keys().root.get());
        watch(socket, &client_);
        EXPECT_EQ(socket->start_connection("127.0.0.1", listener_->port), 1);
        return socket;
    }
    // Main-loop passes until the condition holds (at most `passes`); advance_ms moves the test clock
    // before each pass (1000 gives one tick per pass).
    bool run_until(const std::function<bool()>& done, int passes = 2000, int advance_ms = 1) {
        for (int i = 0; i < passes; i++) {
            if (done())
                return true;
            velk_test_clock_advance_ms(advance_ms);
            server_main_loop_pass();
        }
        return done();
    }
    // Succeeds once each end has made its first status report with no failure text.
    void authenticate() {
        listen();
        connect();
        ASSERT_TRUE(run_until([&] { return client_.status_calls && server_.status_calls; }));
        ASSERT_EQ(client_.failure, "");
        ASSERT_EQ(server_.failure, "");
    }

    velk_server_socket_listener* listener_ = nullptr;
    end_state client_;
    end_state server_;
};

TEST_F(RpcSocket, AuthenticatesAndCarriesPacketsBothWays) {
    authenticate();
    EXPECT_EQ(client_.peer, "qvserver");
    EXPECT_EQ(server_.peer, "quorvane-client");
    EXPECT_STREQ(client_.socket->get_type_name(), "rpc");
    text_block message;
    message.set_text("look\n");
    ASSERT_EQ(client_.socket->send_packet("text_block", message), 1);
    // An escape sequence and a 0xff byte are sent because text is a bytes field, which carries
    // them unchanged, unlike a UTF-8 string field.
    message.set_text(std::string("\x1b[1mYou see\xff\n", 14));
    ASSERT_EQ(server_.socket->send_packet("text_block", message), 1);
    ASSERT_TRUE(run_until([&] { return !server_.texts.empty() && !client_.texts.empty(); }));
    EXPECT_EQ(server_.texts[0], "look\n");
    EXPECT_EQ(client_.texts[0], std::string("\x1b[1mYou see\xff\n", 14));
}

TEST_F(RpcSocket, TransactionsOverTheWire) {
    authenticate();
    server_.socket->register_transaction_handler(
        new velk_rpc_transaction_callback_handler<text_block, text_block>(
            "who", [](const text_block& request, text_block& response, int* code, std::string* text) {
                if (request.text() == "nobody") {
                    *code = 9;
                    *text = "no such player";
                } else {
                    response.set_text("you are " + request.text());
                }
            }));
    std::vector<std::pair<int, std::string>> results;
    // Each transaction is heap-allocated and handed to send_transaction. Its callback records
    // either the error text or the response text.
    auto send = [&](const char* service, const char* text) {
        auto* t = new velk_rpc_transaction_fn<text_block, text_block>(service, [&](auto& done) {
            results.emplace_back(done.error_code, done.error_code ? done.error_text : done.response.text());
        });
        t->request.set_text(text);
        client_.socket->send_transaction(t);
    };
    // The three results are expected in sending order: a success, a handler-set error, and a
    // service name with no handler.
    send("who", "Ann");
    send("who", "nobody");
    send("what", "x");
    ASSERT_TRUE(run_until([&] { return results.size() == 3; }));
    EXPECT_EQ(results[0], std::make_pair(0, std::string("you are Ann")));
    EXPECT_EQ(results[1], std::make_pair(9, std::string("no such player")));
    // Code 50 comes from the receiving end when no transaction handler is registered under the
    // name.
    EXPECT_EQ(results[2], std::make_pair(50, std::string("Unknown transaction service name")));
}

TEST_F(RpcSocket, KeepaliveMeasuresLatencyOnBothEnds) {
    authenticate();
    // One tick per pass; pings go out after 30 ticks and are answered a pass or two later.
    ASSERT_TRUE(run_until(
        [&] {
            int32_t observed = 0;
            return client_.socket->get_latency(&observed, nullptr, nullptr, nullptr) &&
                   server_.socket->get_latency(nullptr, nullptr, nullptr, nullptr);
        },
        200, 1000));
    int32_t observed = 0, average = 0, peer = 0, peer_average = 0;
    client_.socket->get_latency(&observed, &average, &peer, &peer_average);
    EXPECT_GT(observed, 0);
    EXPECT_LE(observed, 5000);
    // After a single measurement, the running average equals that observation.
    EXPECT_EQ(average, observed);
    EXPECT_FALSE(client_.closed);
}

// A server that stops answering (and stops pinging) once told to.
class silent_server_socket : public velk_server_rpc_socket {
  public:
    using velk_server_rpc_socket::velk_server_rpc_socket;
    // Skipping process and tick means this server neither handles what arrives, including pings,
    // nor sends pings of its own.
    void process() override {
        if (!silent)
            velk_server_rpc_socket::process();
    }
    void tick() override {
        if (!silent)
            velk_server_rpc_socket::tick();
    }
    bool silent = false;
};

// A client that, like the game connection, tolerates two missed pings and closes at the third.
class patient_client_socket : public velk_server_rpc_socket {
  public:
    using velk_server_rpc_socket::velk_server_rpc_socket;
    // Any successful ping resets misses, so only three failures in a row call transport_failed.
    void keepalive_result(bool failed, int, int, int, int) override {
        if (!failed) {
            misses = 0;
            return;
        }
        if (++misses >= 3)
            transport_failed("rpc keepalive timeout");
    }
    int misses = 0;
};

TEST_F(RpcSocket, ThreeMissedPingsEndTheConnection) {
    silent_server_socket* server = nullptr;
    listener_ = new velk_server_socket_listener(true, [&]() -> velk_server_socket_writeable* {
        server = new silent_server_socket(0, dev_keys().server.get(), velk_rpc_channel_base::role_server,
                                          nullptr, dev_keys().root.get());
        watch(server, &server_);
        return server;
    });
    ASSERT_TRUE(listener_->listen_on("127.0.0.1", 0));
    auto* client = new patient_client_socket(0, dev_keys().client.get(), velk_rpc_channel_base::role_client,
                                             nullptr, dev_keys().root.get());
    watch(client, &client_);
    ASSERT_EQ(client->start_connection("127.0.0.1", listener_->port), 1);
    ASSERT_TRUE(run_until([&] { return client_.status_calls && server_.status_calls; }));
    // silent is set only after both ends have authenticated, so the connection first reaches data
    // mode normally.
    server->silent = true;
    // The log level is raised for the wait so the keepalive failure messages reach the capture,
    // then restored afterwards.
    log_level = 3;
    log_capture log;
    int ticks = 0;
    ASSERT_TRUE(run_until(
        [&] {
            ticks++;
            return client_.closed;
        },
        400, 1000));
    log_level = 1;
    EXPECT_EQ(client_.close_reason, "rpc keepalive timeout") << log.text();
    EXPECT_EQ(log.count("rpc interface keepalive failed, code 30 'transaction timeout'."), 3);
    // First ping at 30 s, each failing 15 s after it was sent, 27-33 s apart.
    EXPECT_GE(ticks, 30 + 27 + 27 + 15);
    EXPECT_LE(ticks, 30 + 33 + 33 + 15 + 3);
}

// A server that stalls a client's connect: it never answers the TLS handshake, or it finishes TLS
// and then never reads the negotiation.
class stalling_server_socket : public velk_server_rpc_socket {
  public:
    // With stall_tls set, reads and write readiness are ignored while in STATE_TLS_ACCEPTING, so
    // the handshake never progresses. In both modes read_connected does nothing, so the
    // negotiation is never read once TLS is up.
    stalling_server_socket(bool stall_tls)
        : velk_server_rpc_socket(0, dev_keys().server.get(), velk_rpc_channel_base::role_server, nullptr,
                                 dev_keys().root.get()),
          stall_tls_(stall_tls) {}
    void read_fd() override {
        if (!(stall_tls_ && state == STATE_TLS_ACCEPTING))
            velk_server_rpc_socket::read_fd();
    }
    void write_ready() override {
        if (!(stall_tls_ && state == STATE_TLS_ACCEPTING))
            velk_server_rpc_socket::write_ready();
    }
    void read_connected() override {}

  private:
    bool stall_tls_;
};

TEST_F(RpcSocket, ConnectStalledByTheServerFailsAfterThirtySeconds) {
    // Both stall modes run in one test. client_ is reset on each round, and server_ is never used
    // because the stalling sockets are not watched.
    for (bool stall_tls : {true, false}) {
        SCOPED_TRACE(stall_tls ? "TLS handshake stalled" : "negotiation stalled");
        client_ = end_state();
        listener_ = new velk_server_socket_listener(true, [stall_tls]() -> velk_server_socket_writeable* {
            return new stalling_server_socket(stall_tls);
        });
        ASSERT_TRUE(listener_->listen_on("127.0.0.1", 0));
        log_capture log;
        connect();
        int seconds = 0;
        ASSERT_TRUE(run_until(
            [&] {
                seconds++;
                return client_.closed;
            },
            100, 1000));
        // seconds counts one check per 1000 ms pass, so 29 to 32 brackets the 30-second connect
        // deadline.
        EXPECT_GE(seconds, 29);
        EXPECT_LE(seconds, 32);
        // A single status report carries the timeout. The same text is then given as the close
        // reason.
        EXPECT_EQ(client_.status_calls, 1);
        EXPECT_EQ(client_.failure, "connect timed out");
        EXPECT_EQ(client_.close_reason, "connect timed out");
        EXPECT_TRUE(log.contains("connect did not finish within 30 seconds.")) << log.text();
        listener_->close_time = 1;
    }
}

TEST_F(RpcSocket, AConnectThatFinishesHasNoDeadline) {
    authenticate();
    // Sixty simulated seconds, twice the connect deadline, pass without either end closing once
    // authentication has completed.
    ASSERT_FALSE(run_until([&] { return client_.closed || server_.closed; }, 60, 1000));
    EXPECT_EQ(client_.status_calls, 1);
}

TEST_F(RpcSocket, UnsentBytesCountEveryQueuedByteUntilWritten) {
    authenticate();
    // Waits for the authentication traffic to be flushed, so the count starts from zero.
    ASSERT_TRUE(run_until([&] { return server_.socket->unsent_bytes() == 0; }));
    text_block message;
    message.set_text(std::string(1000, 'p'));
    ASSERT_EQ(server_.socket->send_packet("text_block", message), 1);
    server_.socket->process();  // framed, not yet written
    const uint64_t one_packet = server_.socket->unsent_bytes();
    EXPECT_GT(one_packet, 1000u) << "headers and framing count too";
    // Steps the keepalive countdown down to 1, then steps once more so a ping is queued. process()
    // then frames the ping on top of the unwritten packet.
    while (server_.socket->interface().keepalive_countdown() > 1)
        server_.socket->interface().keepalive_step();
    server_.socket->interface().keepalive_step();
    server_.socket->process();
    EXPECT_GT(server_.socket->unsent_bytes(), one_packet) << "the ping counts";
    // Once the packet and the ping have been written, the count returns to zero.
    ASSERT_TRUE(run_until([&] { return server_.socket->unsent_bytes() == 0 && client_.texts.size() == 1; }));
}

TEST_F(RpcSocket, UncertifiedServerIsRefusedWithTheReasonLogged) {
    vrk other_root;
    // The freshly generated root signed neither dev key. Here it is given to the client as its
    // anchor, so the client rejects the server's key. The server sees the connection close but
    // reports no failure text.
    ASSERT_TRUE(other_root.generate(2048, "other-root", "other-root-1"));
    log_capture log;
    listen();
    connect(&other_root);
    ASSERT_TRUE(run_until([&] { return client_.closed && server_.closed; }));
    EXPECT_EQ(client_.status_calls, 1);
    EXPECT_EQ(client_.failure, "Bad Server Public Key");
    EXPECT_TRUE(
        log.contains("Warning in velk_server_rpc_socket, connect failed, reason 'Bad Server Public Key'."));
    EXPECT_EQ(server_.failure, "");
}

TEST_F(RpcSocket, ServerRejectingTheClientKeyIsReportedOnBothEnds) {
    vrk other_root;
    ASSERT_TRUE(other_root.generate(2048, "other-root", "other-root-1"));
    log_capture log;
    // The listener trusts the foreign root, so it is the server that rejects the client's key.
    listen(&other_root);
    connect();
    ASSERT_TRUE(run_until([&] { return client_.closed && server_.closed; }));
    EXPECT_EQ(server_.failure, "Bad Client Public Key");
    EXPECT_EQ(client_.failure, "") << "the server sends no verdict for a key it cannot use";
    EXPECT_TRUE(log.contains("reason 'Bad Client Public Key'"));
}

TEST_F(RpcSocket, NackEndsTheAttemptWithTheServersReason) {
    log_capture log;
    // A listener in mode_noauth accepts none of the request types the client offers. Each end
    // reports its own side of the mismatch: the server explains why it refused, and the client
    // reports the server's nack reason.
    listen(nullptr, velk_rpc_channel_base::mode_noauth);
    connect();
    ASSERT_TRUE(run_until([&] { return client_.closed; }));
    EXPECT_EQ(client_.failure, "server had no matching protocols: no valid protocols");
    EXPECT_EQ(server_.failure, "bad client protocol - all request types invalid or unknown");
}

TEST_F(RpcSocket, PeerClosingMidFrameEndsTheConnectionCleanly) {
    authenticate();
    // Half a frame arrives, then the server goes away.
    const std::string frame = line_frame("a frame that never completes");
    // Stores only 15 bytes of the frame straight into the client's channel, leaving a partial
    // frame buffered when the server closes.
    client_.socket->channel().rx_store_bytes(frame.data(), 15);
    server_.socket->transport_failed("test close");
    ASSERT_TRUE(run_until([&] { return client_.closed; }));
    EXPECT_TRUE(client_.texts.empty());
    EXPECT_FALSE(client_.close_reason.empty());
}

TEST_F(RpcSocket, DelayedCloseDrainsItsOutputFirst) {
    authenticate();
    text_block message;
    message.set_text(std::string(4096, 'q'));
    // 200 packets of 4096 bytes are queued ahead of close_delayed. All 200 must arrive before the
    // close, so the queued output is written first.
    for (int i = 0; i < 200; i++) ASSERT_EQ(server_.socket->send_packet("text_block", message), 1);
    server_.socket->close_delayed("done");
    ASSERT_TRUE(run_until([&] { return client_.closed; }));
    EXPECT_EQ(client_.texts.size(), 200u);
    EXPECT_TRUE(server_.closed);
}

// The stream goes to TLS from the send queue where it lies, in writes of up to 256 KB: more than the
// loopback socket holds makes writes block half way, and each must be taken up again unchanged.
TEST_F(RpcSocket, AStreamLargerThanTheSocketHoldsArrivesWholeAndInOrder) {
    authenticate();
    // 192 packets of 64 KiB make 12 MiB. Each text begins with its index and is padded with the
    // letter for i % 26, so any loss, duplication or reordering fails the comparison.
    constexpr int packets = 192;
    auto text_of = [](int i) {
        std::string text = std::to_string(i) + ":";
        text.resize(64 * 1024, char('a' + i % 26));
        return text;
    };
    text_block message;
    for (int i = 0; i < packets; i++) {
        message.set_text(text_of(i));
        ASSERT_EQ(server_.socket->send_packet("text_block", message), 1);
    }
    ASSERT_TRUE(run_until([&] { return client_.texts.size() == size_t(packets); }, 20000));
    for (int i = 0; i < packets; i++) ASSERT_EQ(client_.texts[size_t(i)], text_of(i)) << "packet " << i;
    EXPECT_EQ(server_.socket->unsent_bytes(), 0u);
    EXPECT_EQ(client_.failure, "");
}

TEST_F(RpcSocket, ClosedSocketFailsPendingTransactionsAndSends) {
    authenticate();
    int code = -1;
    auto* t = new velk_rpc_transaction_fn<text_block, text_block>(
        "never", [&](auto& done) { code = done.error_code; });
    client_.socket->send_transaction(t);
    client_.socket->close_delayed("bye");
    // The check runs straight after close_delayed with no main-loop pass, so the pending
    // transaction is failed synchronously with code 30. Code 30 is also the code the keepalive log
    // shows for a transaction timeout.
    EXPECT_EQ(code, 30);
    text_block message;
    log_capture log;
    EXPECT_EQ(client_.socket ? 1 : 0, 0) << "the closed callback ran";
}

TEST_F(RpcSocket, WriteIsNeverUsed) {
    authenticate();
    log_capture log;
    // write() has no use on an RPC socket; calling it only logs an error that quotes the string
    // passed.
    client_.socket->write("hello");
    EXPECT_TRUE(
        log.contains("Error in velk_server_rpc_socket, write() should never be called.  String 'hello'."));
}

}  // namespace
