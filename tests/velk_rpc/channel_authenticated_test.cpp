/*
 * Drives the authenticated channel's four-step handshake: client nonce and key, then server nonce,
 * signature and key, then client signature, then verdict, with step 5 asking to close. Most tests
 * set a real channel against a scripted peer, a bare channel base in auth mode whose frames the
 * test writes by hand. Bytes move only when receive or deliver drains one side into the other. The
 * fixtures run the REQUEST/ACK preamble in a fixed order and keep step 1 for later checks. Other
 * tests pair two real ends, move signing onto a worker pool, or set the process-wide peer key
 * rules, which peer_key_rules restores after each case.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "foundation/log_capture.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "tests/support/pump_until.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_rpc_channel_authenticated.h"

namespace {

using auth_message = velk_rpc::velk_rpc_channel_auth;

// One end of the negotiation whose authentication frames the test writes by hand.
struct scripted_peer {
    // The role follows the real channels' convention used below, 1 for the client and 2 for the
    // server, and mode_auth makes the base accept authentication frames.
    explicit scripted_peer(int role) : base(role, velk_rpc_channel_base::mode_auth) {}

    // Moves whatever the real end has buffered for sending into the scripted base's receive side,
    // where take can read it as frames.
    void receive(velk_rpc_channel_authenticated& real) {
        const std::string bytes = drain(real);
        if (!bytes.empty())
            base.rx_store_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // The reverse direction: flushes frames the scripted side queued with send or send_raw into
    // the real channel, which handles them at once.
    void deliver(velk_rpc_channel_authenticated& real) {
        const std::string bytes = drain(base);
        if (!bytes.empty())
            real.rx_store_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // The next authentication message the real end sent, or one with auth_step 0.
    auth_message take() {
        auth_message message;
        const velk_frame_header* header = nullptr;
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        if (base.framer().rx_get_block(&header, &payload, &size))
            message.ParseFromArray(payload, static_cast<int>(size));
        return message;
    }
    // The real end checks this type name and the auth flag before parsing, so a message sent any
    // other way counts as a protocol error.
    void send(const auth_message& message) {
        velk_frame_header header;
        header.set_proto_name("velk_rpc.velk_rpc_channel_auth");
        header.set_auth_frame(1);
        send_raw(header, message.SerializeAsString());
    }
    // Skips the usual header so tests can send a wrong type name, a bad payload or a data frame
    // during the handshake.
    void send_raw(const velk_frame_header& header, const std::string& payload) {
        base.framer().tx_send_block(header, payload.data(), static_cast<uint32_t>(payload.size()));
    }

    velk_rpc_channel_base base;
};

struct client_fixture {
    // Role 1 makes the real end the client, signing with the development client key and checking
    // the server's key against the development root.
    client_fixture() : client(dev_keys().client.get(), 1, 1, dev_keys().root.get()), server(2) {
        client.set_status_callback(&status_log::callback, &status);
        // The order follows the byte flow: each call moves only what is buffered at that moment,
        // so step 1 exists only after the ACK reaches the client.
        server.receive(client);  // REQUEST
        server.deliver(client);  // ACK
        server.receive(client);  // step 1
        step1 = server.take();
    }
    // A correct step 2 for the client's nonce.
    auth_message good_step2(const vrk& key) {
        auth_message m;
        m.set_auth_step(2);
        m.set_server_nonce("0123456789abcdef");
        std::string signature;
        key.ss(&signature, step1.client_nonce().c_str());
        m.set_server_hash(signature);
        std::string text;
        key.epkt(&text);
        m.set_server_public_key(text);
        return m;
    }
    void send(const auth_message& m) {
        // Delivering at once means the client's state and failure reason already reflect this
        // message when send returns.
        server.send(m);
        server.deliver(client);
    }

    status_log status;
    velk_rpc_channel_authenticated client;
    scripted_peer server;
    auth_message step1;
};

TEST(ChannelAuthenticated, ClientStepOneCarriesNonceAndKey) {
    client_fixture f;
    EXPECT_EQ(f.step1.auth_step(), 1);
    ASSERT_EQ(f.step1.client_nonce().size(), 16u);
    // Each of the 16 nonce characters must be a digit or one of the letters a through v, a
    // 32-symbol alphabet.
    for (char c : f.step1.client_nonce()) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'v')) << c;
    vrk key;
    ASSERT_TRUE(key.ipkt(f.step1.client_public_key().c_str()));
    EXPECT_EQ(key.key_id(), "qv-client-dev-1");
    EXPECT_EQ(f.client.state(), velk_rpc_channel_authenticated::state_client_wait_server_nonce);
}

TEST(ChannelAuthenticated, ClientCompletesAgainstAScriptedServer) {
    client_fixture f;
    f.send(f.good_step2(*dev_keys().server));
    f.server.receive(f.client);
    const auth_message step3 = f.server.take();
    ASSERT_EQ(step3.auth_step(), 3);
    // Step 3 must carry the client key's signature over the fixed server nonce from good_step2.
    EXPECT_TRUE(dev_keys().client->vss("0123456789abcdef", step3.client_hash().c_str()));
    auth_message verdict;
    verdict.set_auth_step(4);
    // Verdict 1 is acceptance, and the peer name then comes from the server key's name.
    verdict.set_auth_verdict(1);
    f.send(verdict);
    EXPECT_TRUE(f.client.in_data_mode());
    EXPECT_TRUE(f.status.success);
    EXPECT_STREQ(f.client.peer_name(), "qvserver");
}

TEST(ChannelAuthenticated, ClientHandshakeFailures) {
    vrk stranger;
    ASSERT_TRUE(stranger.generate(2048, "stranger", "stranger-1"));
    vrk other_root;
    // This key has the root's key id but different key material, so certifying with it must not
    // pass a check that goes by the real root.
    ASSERT_TRUE(other_root.generate(2048, "other-root", "qv-dev-root-1"));  // same id, different key
    vrk falsely_certified;
    ASSERT_TRUE(falsely_certified.generate(2048, "fake", "fake-1"));
    ASSERT_TRUE(falsely_certified.certify_with(other_root));

    // The failure string must match both the channel's failure reason and the one passed to the
    // status callback. A null log skips the log check.
    struct failure_case {
        const char* name;
        std::function<void(client_fixture&)> act;
        const char* failure;
        const char* log;
    };
    const failure_case cases[] = {
        {"15-character nonce",
         [](client_fixture& f) {
             auth_message m = f.good_step2(*dev_keys().server);
             m.set_server_nonce("0123456789abcde");
             f.send(m);
         },
         "Bad Server Nonce", nullptr},
        {"uncertified key with a valid signature", [&](client_fixture& f) { f.send(f.good_step2(stranger)); },
         "Bad Server Public Key", nullptr},
        {"key certified by another root", [&](client_fixture& f) { f.send(f.good_step2(falsely_certified)); },
         "Bad Server Public Key", nullptr},
        {"the client's own key set, posing as the server",
         [](client_fixture& f) { f.send(f.good_step2(*dev_keys().client)); }, "Bad Server Public Key",
         "the server presented our own key id 'qv-client-dev-1'."},
        {"a modulus of 16,384 bits",
         [](client_fixture& f) {
             auth_message m = f.good_step2(*dev_keys().server);
             m.set_server_public_key(oversized_public_key_text("qvserver", "qv-server-dev-1", 16384));
             f.send(m);
         },
         "Bad Server Public Key", "vrk::ipkt, modulus of 16384 bits is above the limit of 4096?"},
        {"no key",
         [](client_fixture& f) {
             auth_message m = f.good_step2(*dev_keys().server);
             m.clear_server_public_key();
             f.send(m);
         },
         "Bad Server Public Key", nullptr},
        {"wrong signature",
         [](client_fixture& f) {
             auth_message m = f.good_step2(*dev_keys().server);
             std::string signature;
             dev_keys().server->ss(&signature, "some other nonce");
             m.set_server_hash(signature);
             f.send(m);
             // After a bad signature the client still writes step 5 to ask the peer to close,
             // before reporting the failure.
             f.server.receive(f.client);
             EXPECT_EQ(f.server.take().auth_step(), 5) << "the client asks to close";
         },
         "Invalid Login", nullptr},
        {"rejected",
         [](client_fixture& f) {
             f.send(f.good_step2(*dev_keys().server));
             auth_message verdict;
             verdict.set_auth_step(4);
             verdict.set_auth_verdict(2);
             f.send(verdict);
         },
         "Client Credentials Rejected",
         "velk_rpc_channel_authenticated::client_handle_auth_failure(), server rejected us."},
        {"verdict out of order",
         [](client_fixture& f) {
             // A verdict before step 2 arrives fails because the client is still waiting for the
             // server nonce.
             auth_message verdict;
             verdict.set_auth_step(4);
             verdict.set_auth_verdict(1);
             f.send(verdict);
         },
         "Protocol Error", "handle_auth_packet(), not in verdict wait state."},
        {"client nonce sent to a client", [](client_fixture& f) { f.send(f.step1); }, "Protocol Error",
         "handle_auth_packet(), not in cnonce wait state."},
        {"data frame during the handshake",
         [](client_fixture& f) {
             velk_frame_header header;
             header.set_frame_type(1);
             header.set_rpc_service_name("text_block");
             f.server.send_raw(header, "early");
             f.server.deliver(f.client);
         },
         "Protocol Error", "got data frame in non-data mode?"},
        {"peer close",
         [](client_fixture& f) {
             auth_message m;
             m.set_auth_step(5);
             f.send(m);
         },
         "Peer Requested Close", nullptr},
        {"wrong type name",
         [](client_fixture& f) {
             velk_frame_header header;
             header.set_proto_name("velk_rpc.something_else");
             header.set_auth_frame(1);
             f.server.send_raw(header, "");
             f.server.deliver(f.client);
         },
         "Protocol Error",
         "expected proto type velk_rpc.velk_rpc_channel_auth, got type velk_rpc.something_else."},
        {"unparsable payload",
         [](client_fixture& f) {
             velk_frame_header header;
             header.set_proto_name("velk_rpc.velk_rpc_channel_auth");
             header.set_auth_frame(1);
             f.server.send_raw(header, std::string("\x52\x05\xff\xfe\xfd\xfc\xfb", 7));  // bad UTF-8
             f.server.deliver(f.client);
         },
         "Protocol Error", "handle_auth_packet(), parse failed."},
        {"unknown step",
         [](client_fixture& f) {
             // An unknown step number is logged the same way as a payload that does not parse.
             auth_message m;
             m.set_auth_step(9);
             f.send(m);
         },
         "Protocol Error", "handle_auth_packet(), parse failed."},
        {"corrupted frame",
         [](client_fixture& f) {
             // The first 8 characters of a well-formed line frame followed by two stray bytes
             // break the framing below the handshake layer.
             const std::string junk = line_frame("x").substr(0, 8) + "zz";
             f.client.rx_store_bytes(junk.data(), static_cast<uint32_t>(junk.size()));
         },
         "receive data corruption", nullptr},
    };
    for (const auto& c : cases) {
        log_capture log;
        // A fresh fixture and log capture per case keep states, callback counts and log text from
        // mixing between cases.
        client_fixture f;
        c.act(f);
        EXPECT_EQ(f.client.state(), velk_rpc_channel_authenticated::state_failed) << c.name;
        ASSERT_NE(f.client.failure_reason(), nullptr) << c.name;
        EXPECT_STREQ(f.client.failure_reason(), c.failure) << c.name;
        // Each failure reaches the status callback exactly once, however the failure was found.
        EXPECT_EQ(f.status.calls, 1) << c.name;
        EXPECT_EQ(f.status.failure, c.failure) << c.name;
        EXPECT_EQ(f.client.peer_name(), nullptr) << c.name;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.name << ": " << log.text();
        }
        // Once failed, the channel takes no more received bytes.
        EXPECT_EQ(f.client.rx_space(), 0) << c.name;
    }
}

struct server_fixture {
    server_fixture() : server(dev_keys().server.get(), 2, 1, dev_keys().root.get()), client(1) {
        server.set_status_callback(&status_log::callback, &status);
        // The scripted client's own REQUEST bytes are thrown away, and the literal request line is
        // fed to the real server instead, which answers with the ACK collected next.
        drain(client.base);  // REQUEST
        const std::string request = "REQUEST velk_proto_rpc_1.0\n";
        server.rx_store_bytes(request.data(), static_cast<uint32_t>(request.size()));
        client.receive(server);  // ACK
    }
    void send(const auth_message& m) {
        client.send(m);
        client.deliver(server);
    }
    // The client nonce is a fixed 16 characters, and the step 2 signature is checked over exactly
    // this text.
    auth_message good_step1(const vrk& key) {
        auth_message m;
        m.set_auth_step(1);
        m.set_client_nonce("fedcba9876543210");
        std::string text;
        key.epkt(&text);
        m.set_client_public_key(text);
        return m;
    }
    status_log status;
    velk_rpc_channel_authenticated server;
    scripted_peer client;
};

TEST(ChannelAuthenticated, ServerRole) {
    {
        server_fixture f;
        f.send(f.good_step1(*dev_keys().client));
        f.client.receive(f.server);
        const auth_message step2 = f.client.take();
        ASSERT_EQ(step2.auth_step(), 2);
        // Only a lower bound is checked, so a longer server nonce still passes.
        EXPECT_GE(step2.server_nonce().size(), 16u);
        EXPECT_TRUE(dev_keys().server->vss("fedcba9876543210", step2.server_hash().c_str()));
        auth_message step3;
        step3.set_auth_step(3);
        std::string signature;
        dev_keys().client->ss(&signature, step2.server_nonce().c_str());
        step3.set_client_hash(signature);
        f.send(step3);
        f.client.receive(f.server);
        EXPECT_EQ(f.client.take().auth_verdict(), 1);
        EXPECT_TRUE(f.server.in_data_mode());
        EXPECT_STREQ(f.server.peer_name(), "quorvane-client");
    }
    {
        log_capture log;
        server_fixture f;
        f.send(f.good_step1(*dev_keys().client));
        f.client.receive(f.server);
        f.client.take();
        auth_message step3;
        step3.set_auth_step(3);
        std::string signature;
        // Signing the wrong text makes the server answer with verdict 2 and fail with an
        // invalid-credentials reason.
        dev_keys().client->ss(&signature, "not the server nonce");
        step3.set_client_hash(signature);
        f.send(step3);
        f.client.receive(f.server);
        EXPECT_EQ(f.client.take().auth_verdict(), 2);
        EXPECT_STREQ(f.server.failure_reason(), "Invalid Client Credentials");
        EXPECT_TRUE(log.contains("try_finish_3way_handshake(), bad hash compare."));
    }
    {
        server_fixture f;
        auth_message m = f.good_step1(*dev_keys().client);
        // A nonce shorter than 16 characters fails the server at step 1, before anything is
        // signed.
        m.set_client_nonce("short");
        f.send(m);
        EXPECT_STREQ(f.server.failure_reason(), "Bad Client Nonce");
    }
    {
        server_fixture f;
        vrk stranger;
        stranger.generate(2048, "stranger", "stranger-1");
        f.send(f.good_step1(stranger));
        EXPECT_STREQ(f.server.failure_reason(), "Bad Client Public Key");
    }
    {
        log_capture log;
        server_fixture f;
        auth_message step3;
        step3.set_auth_step(3);
        // Step 3 sent before step 1 fails because the server is still waiting for the client
        // nonce.
        f.send(step3);
        EXPECT_STREQ(f.server.failure_reason(), "Protocol Error");
        EXPECT_TRUE(log.contains("not in hash wait state."));
    }
}

// Runs the pool's completions until the channel leaves the signing state (or a few seconds pass).
void finish_key_work(worker_pool& pool, velk_rpc_channel_authenticated& channel) {
    pump_until([&] { return channel.state() != velk_rpc_channel_authenticated::state_server_signing; },
               [&] {
                   pool.run_completions();
                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
               });
}

TEST(ChannelAuthenticated, ServerSignsOnThePoolAndAnswersFromItsCompletion) {
    // One worker is enough, and the same pool serves every block below, including work for
    // channels that are gone.
    worker_pool pool(1);
    {
        server_fixture f;
        f.server.set_key_work_pool(&pool);
        auth_message step1 = f.good_step1(*dev_keys().client);
        f.send(step1);
        // With a pool set, step 1 is only queued for signing, and the channel waits in this state.
        EXPECT_EQ(f.server.state(), velk_rpc_channel_authenticated::state_server_signing);
        // A frame that arrives meanwhile waits for the answer instead of failing the handshake.
        auth_message early_close;
        early_close.set_auth_step(5);
        f.send(early_close);
        f.client.receive(f.server);
        // take returns a default message with auth_step 0 when no frame has arrived.
        EXPECT_EQ(f.client.take().auth_step(), 0) << "nothing is sent before the work is done";
        finish_key_work(pool, f.server);
        f.client.receive(f.server);
        const auth_message step2 = f.client.take();
        ASSERT_EQ(step2.auth_step(), 2);
        EXPECT_TRUE(dev_keys().server->vss("fedcba9876543210", step2.server_hash().c_str()));
        // The close request held during signing is read only after step 2 has gone out.
        EXPECT_STREQ(f.server.failure_reason(), "Peer Requested Close") << "then the held frame is read";
    }
    {
        server_fixture f;
        f.server.set_key_work_pool(&pool);
        f.send(f.good_step1(*dev_keys().client));
        finish_key_work(pool, f.server);
        f.client.receive(f.server);
        const auth_message step2 = f.client.take();
        auth_message step3;
        step3.set_auth_step(3);
        std::string signature;
        dev_keys().client->ss(&signature, step2.server_nonce().c_str());
        step3.set_client_hash(signature);
        f.send(step3);
        EXPECT_TRUE(f.server.in_data_mode());
        EXPECT_STREQ(f.server.peer_name(), "quorvane-client");
    }
    {
        server_fixture f;
        f.server.set_key_work_pool(&pool);
        vrk stranger;
        stranger.generate(2048, "stranger", "stranger-1");
        f.send(f.good_step1(stranger));
        finish_key_work(pool, f.server);
        // A rejected client key is still only reported once the pool's completion has run.
        EXPECT_STREQ(f.server.failure_reason(), "Bad Client Public Key");
    }
    // A channel destroyed or reset while its work runs: the completion leaves it alone.
    for (bool destroy : {true, false}) {
        auto f = std::make_unique<server_fixture>();
        f->server.set_key_work_pool(&pool);
        f->send(f->good_step1(*dev_keys().client));
        if (destroy)
            f.reset();
        else
            f->server.reset();
        // Waits for the pool to count no unfinished work, including the completion for the
        // destroyed or reset channel.
        pump_until([&] { return pool.unfinished() == 0; },
                   [&] {
                       pool.run_completions();
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   });
        EXPECT_EQ(pool.unfinished(), 0u);
        if (!destroy) {
            // After reset the channel is back to waiting for a client nonce, and the late
            // completion did not move it forward.
            EXPECT_EQ(f->server.state(), velk_rpc_channel_authenticated::state_server_wait_client_nonce);
        }
    }
}

// The deployment's peer key rules are process-wide; each case sets them and puts them back.
struct peer_key_rules {
    // An empty id or a zero limit leaves that rule unset: the cases below pass with either, and a
    // zero limit falls back to the 4096-bit ceiling seen in the logs.
    peer_key_rules(const char* server_key_id, int max_bits) {
        velk_set_server_key_id(server_key_id);
        velk_set_max_peer_key_bits(max_bits);
    }
    ~peer_key_rules() {
        // The null id and zero limit put back the state the other tests run under.
        velk_set_server_key_id(nullptr);
        velk_set_max_peer_key_bits(0);
    }
};

TEST(ChannelAuthenticated, ConfiguredServerKeyIdAndModulusLimit) {
    // The development server key has a 3072-bit modulus, so a 3072 limit passes and a 2048 limit
    // fails.
    const struct {
        const char* server_key_id;
        int max_bits;
        const char* failure;  // null: data mode
        const char* log;
    } cases[] = {
        {"qv-server-dev-1", 0, nullptr, nullptr},
        {"", 3072, nullptr, nullptr},
        {"qv-server-prod-1", 0, "Bad Server Public Key",
         "server key id 'qv-server-dev-1' is not the configured 'qv-server-prod-1'."},
        {"QV-SERVER-DEV-1", 0, "Bad Server Public Key", "is not the configured"},
        {"", 2048, "Bad Server Public Key", "vrk::ipkt, modulus of 3072 bits is above the limit of 2048?"},
    };
    for (const auto& c : cases) {
        peer_key_rules rules(c.server_key_id, c.max_bits);
        log_capture log;
        client_fixture f;
        f.send(f.good_step2(*dev_keys().server));
        if (!c.failure) {
            // No verdict is sent here, so success means the client accepted step 2 and now waits
            // for the verdict.
            EXPECT_EQ(f.client.state(), velk_rpc_channel_authenticated::state_client_wait_verdict)
                << c.server_key_id << c.max_bits;
            continue;
        }
        EXPECT_STREQ(f.client.failure_reason(), c.failure) << c.server_key_id << c.max_bits;
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
    // The limit holds on the accepting side too; the server key id rule is the client's alone.
    {
        // The server ignores the server key id rule but still enforces the 2048-bit limit on the
        // client's 3072-bit key.
        peer_key_rules rules("qv-server-prod-1", 2048);
        log_capture log;
        server_fixture f;
        f.send(f.good_step1(*dev_keys().client));
        EXPECT_STREQ(f.server.failure_reason(), "Bad Client Public Key");
        EXPECT_TRUE(log.contains("modulus of 3072 bits is above the limit of 2048?")) << log.text();
    }
    {
        log_capture log;
        // No rules are set here, so the 4096-bit default ceiling applies on the server side as
        // well.
        server_fixture f;
        auth_message m = f.good_step1(*dev_keys().client);
        m.set_client_public_key(oversized_public_key_text("quorvane-client", "qv-client-dev-1", 8192));
        f.send(m);
        EXPECT_STREQ(f.server.failure_reason(), "Bad Client Public Key");
        EXPECT_TRUE(log.contains("modulus of 8192 bits is above the limit of 4096?")) << log.text();
    }
}

TEST(ChannelAuthenticated, BothRealEndsAuthenticateAndCarryData) {
    status_log client_status;
    status_log server_status;
    velk_rpc_channel_authenticated client(dev_keys().client.get(), 1, 1, dev_keys().root.get());
    velk_rpc_channel_authenticated server(dev_keys().server.get(), 2, 1, dev_keys().root.get());
    client.set_status_callback(&status_log::callback, &client_status);
    server.set_status_callback(&status_log::callback, &server_status);
    pump(client, server);
    ASSERT_TRUE(client.in_data_mode());
    ASSERT_TRUE(server.in_data_mode());
    // Each side's status callback runs exactly once for the whole handshake.
    EXPECT_EQ(client_status.calls, 1);
    EXPECT_EQ(server_status.calls, 1);

    velk_frame_header header;
    header.set_frame_type(1);
    header.set_rpc_service_name("text_block");
    // In data mode a send returns 1, and the frame reaches the peer only after another pump.
    EXPECT_EQ(client.tx_send_block(header, "hello", 5), 1);
    pump(client, server);
    const velk_frame_header* got = nullptr;
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(server.rx_get_block(&got, &payload, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload), size), "hello");

    log_capture log;
    // A data frame with the auth flag set is refused with 0, and the channel fails at once.
    header.set_auth_frame(1);
    EXPECT_EQ(server.tx_send_block(header, "x", 1), 0);
    EXPECT_TRUE(
        log.contains("velk_rpc_channel_authenticated upper layer attempted to send frame owned by us"));
    EXPECT_EQ(server.state(), velk_rpc_channel_authenticated::state_failed);
}

TEST(ChannelAuthenticated, DataSendBeforeDataModeIsDropped) {
    velk_rpc_channel_authenticated client(dev_keys().client.get(), 1, 1, dev_keys().root.get());
    velk_frame_header header;
    header.set_frame_type(1);
    // Before data mode a data send returns 0, and nothing is queued.
    EXPECT_EQ(client.tx_send_block(header, "x", 1), 0);
}

TEST(ChannelAuthenticated, NoAuthenticationModeGoesStraightToData) {
    status_log client_status;
    // Mode 3 needs no keys or root, so null is passed for both, and both ends reach data mode with
    // no handshake steps.
    velk_rpc_channel_authenticated client(nullptr, 1, 3, nullptr);
    velk_rpc_channel_authenticated server(nullptr, 2, 3, nullptr);
    client.set_status_callback(&status_log::callback, &client_status);
    pump(client, server);
    server.rx_get_block_available();
    EXPECT_TRUE(client.in_data_mode());
    EXPECT_TRUE(server.in_data_mode());
    EXPECT_TRUE(client_status.success);
}

TEST(ChannelAuthenticated, BogusRoleStartsFailed) {
    log_capture log;
    // A role other than 1 or 2 leaves the channel failed from the constructor on, and the
    // remaining arguments take their defaults.
    velk_rpc_channel_authenticated channel(dev_keys().client.get(), 7);
    EXPECT_EQ(channel.state(), velk_rpc_channel_authenticated::state_failed);
    EXPECT_TRUE(log.contains("velk_rpc_channel_authenticated created with bogus server/client flag."));
}

}  // namespace
