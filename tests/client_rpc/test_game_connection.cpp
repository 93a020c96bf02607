// The game connection against an in-process RPC server on a loopback ephemeral port.
#include "client_rpc/game_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client_rpc/packet_sink.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "client_rpc/rpc_socket.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "foundation/main_loop.h"
#include "foundation/test_resets.h"
#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "net/velk_ssl.h"
#include "tests/support/pump_until.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"
#include "velk_rpc/velk_rpc_listener.h"

namespace {
// Builds the key path as QV_KEYS_DIR plus "/" plus name and reads the text. It then parses the
// text with ivkt when is_private is set, or ipkt otherwise. A failed read or parse returns
// nullptr, which the combined ASSERT_TRUE in SetUp reports.
std::unique_ptr<vrk> read_key(const char* name, bool is_private) {
    std::string text;
    auto key = std::make_unique<vrk>();
    std::string path = std::string(QV_KEYS_DIR) + "/" + name;
    if (!velk_read_key_text_file(path.c_str(), &text))
        return nullptr;
    if (!(is_private ? key->ivkt(text.c_str()) : key->ipkt(text.c_str())))
        return nullptr;
    return key;
}

// Records each game_connection_events callback into plain containers, so tests can compare what
// arrived and in what order. SetUp points link at the connection under test.
struct recorded_events : game_connection_events {
    std::vector<int> statuses;
    std::vector<std::string> closed;
    std::vector<std::string> start_failures;
    std::vector<std::string> warnings;
    std::string text;
    std::vector<std::string> kv;
    std::vector<std::string> sounds;
    std::vector<std::string> channels;
    std::vector<std::string> command_outputs;
    int starting = 0;
    game_link* link = nullptr;
    void connection_starting() override { ++starting; }
    void connection_status(int code) override { statuses.push_back(code); }
    // While link still reports a connection, the close notice is answered by closing that
    // connection and is not recorded. Only a notice that arrives when link is null or disconnected
    // is pushed into closed.
    void connection_closed(const char* message) override {
        if (link != nullptr && link->is_connected()) {
            link->close_connection();
            return;
        }
        closed.push_back(message);
    }
    void connection_start_failed(const char* message) override { start_failures.push_back(message); }
    void keepalive_warning(const char* line) override { warnings.push_back(line); }
    // Appends by length rather than as a C string, so zero bytes and high bytes in the game text
    // are kept intact.
    void text_block(const unsigned char* bytes, size_t length) override {
        text.append(reinterpret_cast<const char*>(bytes), length);
    }
    void command_output(const char* tab, const char* bytes, size_t length) override {
        command_outputs.push_back(std::string(tab) + ":" + std::string(bytes, length));
    }
    // A null value is written as "(none)". For example, a kvp with only key "event" set is
    // recorded as "event=(none)/0".
    void kv_pair(const char* key, const char* value, int value_int) override {
        kv.push_back(std::string(key) + "=" + (value ? value : "(none)") + "/" + std::to_string(value_int));
    }
    void sound(const char* name) override { sounds.push_back(name); }
    void channel_send(const char* channel, const char* line) override {
        channels.push_back(std::string(channel) + ":" + line);
    }
    // The fixed uuid the connection reports. connects_authenticates_and_sends_identity expects it
    // as the middle part of version_.
    const char* client_uuid() override { return "DFLTtestuuid"; }
};

class game_connection_test : public ::testing::Test {
  protected:
    // Keys must load before velk_rpc_listen, which is handed server_key_. The root and client keys
    // are installed as built-in keys before the connection is created.
    void SetUp() override {
        reset_process_state_for_tests();
        velk_server_socket::install_main_loop_passes();
        ASSERT_TRUE(server_main_startup());
        ASSERT_TRUE(velk_ssl_server_startup(nullptr, nullptr));
        root_ = read_key("dev_root.pub", false);
        client_key_ = read_key("dev_client.key", true);
        server_key_ = read_key("dev_server.key", true);
        ASSERT_TRUE(root_ && client_key_ && server_key_);
        // Moving root_ and client_key_ leaves those members null. Only server_key_ stays owned by
        // the fixture, and its raw pointer is also given to the spare and stalling listeners.
        velk_builtin_keys_replace(std::move(root_), std::move(client_key_));
        // Port 0 lets the system choose a free port. The accept callback runs once per accepted
        // socket and keeps only the most recent one in server_socket_.
        listener_ =
            velk_rpc_listen("127.0.0.1", 0, server_key_.get(), [this](velk_server_rpc_socket* socket) {
                server_socket_ = socket;
                // The listener's registry deletes a closed socket; the test must not send through it.
                socket->set_closed_callback([this](velk_server_rpc_socket* closed, const char*) {
                    // The comparison means that a late close of an older socket does not clear a
                    // newer socket already stored in server_socket_.
                    if (server_socket_ == closed)
                        server_socket_ = nullptr;
                });
                socket->set_status_callback([](velk_server_rpc_socket*, const char*, const char*) {});
                // Client text_block packets are appended to commands_ in arrival order.
                // versioninfo sets version_ to "version|uuid|protocol", which
                // connect_and_authenticate polls for.
                socket->register_packet_handler(
                    new velk_rpc_packet_callback_handler<velk_client_rpc::text_block>(
                        "text_block",
                        [this](velk_rpc_channel_interface*, const velk_frame_header&,
                               velk_client_rpc::text_block& block) { commands_.push_back(block.text()); }));
                socket->register_packet_handler(
                    new velk_rpc_packet_callback_handler<velk_client_rpc::version_info>(
                        "versioninfo", [this](velk_rpc_channel_interface*, const velk_frame_header&,
                                              velk_client_rpc::version_info& info) {
                            version_ = info.client_version() + "|" + info.client_uuid() + "|" +
                                       info.client_protocol();
                        }));
            });
        ASSERT_NE(listener_, nullptr);
        // listener_->port holds the port actually bound for the port-0 listen above.
        connection_ = std::make_unique<game_connection>(&events_, "127.0.0.1", listener_->port);
        // Lets the event recorder query and close the connection from inside connection_closed.
        events_.link = connection_.get();
    }

    void TearDown() override {
        // The connection is released before the process-wide reset, the reverse of SetUp's order.
        connection_.reset();
        reset_process_state_for_tests();
    }

    // Runs server main loop passes until done returns true. It sleeps 1 ms on every 32nd pass (32,
    // 64, 96, ...), which gives the loopback peers time without slowing every pass.
    bool pump_until(const std::function<bool()>& done) {
        int pass = 0;
        return ::pump_until(done, [&pass] {
            server_main_loop_pass();
            if (++pass % 32 == 0)
                velk_sleep_ms(1);
        });
    }

    // Both conditions are awaited. version_ shows that the client's identity packet reached the
    // server, and server_socket_ shows that a server socket is still open to send through. Fatal
    // asserts here return only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void connect_and_authenticate() {
        connection_->connect(0);
        ASSERT_TRUE(pump_until([&] { return !version_.empty() && server_socket_ != nullptr; }));
        ASSERT_TRUE(connection_->is_connected());
    }

    template <typename M>
    void server_send(const char* name, const M& message) {
        ASSERT_NE(server_socket_, nullptr);
        // Any return other than 1 from send_packet counts as a failed send.
        ASSERT_EQ(server_socket_->send_packet(name, message), 1);
    }

    recorded_events events_;
    std::unique_ptr<vrk> root_, client_key_, server_key_;
    velk_server_socket_listener* listener_ = nullptr;
    velk_server_rpc_socket* server_socket_ = nullptr;
    std::unique_ptr<game_connection> connection_;
    std::vector<std::string> commands_;
    std::string version_;
};
}  // namespace

TEST_F(game_connection_test, connects_authenticates_and_sends_identity) {
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    // One connection_starting call, then transport-up followed by authenticated, in that order.
    EXPECT_EQ(events_.starting, 1);
    EXPECT_EQ(events_.statuses,
              (std::vector<int>{CONNECT_STATUS_TRANSPORT_UP, CONNECT_STATUS_AUTHENTICATED}));
    EXPECT_EQ(version_, "1.100-w32-rc4|DFLTtestuuid|qvClient");
}

TEST_F(game_connection_test, commands_reach_the_server_with_a_line_feed) {
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    connection_->send_command("look");
    // An empty command still goes out as a bare line feed.
    connection_->send_command("");
    std::string long_command(7000, 'x');
    {
        // The capture covers only the oversized send.
        log_capture capture;
        connection_->send_command(long_command.c_str());
    }
    ASSERT_TRUE(pump_until([&] { return commands_.size() == 3; }));
    EXPECT_EQ(commands_[0], "look\n");
    EXPECT_EQ(commands_[1], "\n");
    // The 7000-character command is expected to arrive cut to 5999 characters, with no line feed
    // appended.
    EXPECT_EQ(commands_[2], std::string(5999, 'x'));
}

TEST_F(game_connection_test, sends_only_the_client_packets_with_their_message_types) {
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    velk_client_rpc::text_block block;
    block.set_text("scan\n");
    EXPECT_EQ(connection_->send_packet("text_block", block), 1);
    {
        log_capture capture;
        // A name that is not a client packet is refused with 0 and logged, and nothing is sent.
        EXPECT_EQ(connection_->send_packet("command_output", block), 0);
        EXPECT_TRUE(capture.contains("'command_output' is not a packet the client sends")) << capture.text();
        // A known packet paired with the wrong message type is refused the same way. The log names
        // both the expected type and the given type.
        EXPECT_EQ(connection_->send_packet(client_packet::text_block, velk_client_rpc::version_info()), 0);
        EXPECT_TRUE(
            capture.contains("packet 'text_block' carries velk_client_rpc.text_block, not "
                             "velk_client_rpc.version_info"))
            << capture.text();
    }
    ASSERT_TRUE(pump_until([&] { return commands_.size() == 1; }));
    EXPECT_EQ(commands_[0], "scan\n");
}

TEST_F(game_connection_test, server_packets_reach_the_events) {
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    // sizeof minus one drops only the literal's terminating zero, so the embedded zero byte and
    // the final '!' stay in game_text.
    static const char raw_text[] = "Hello \xff\xfe\x01 world\x00!";
    const std::string game_text(raw_text, sizeof raw_text - 1);
    velk_client_rpc::text_block text;
    text.set_text(game_text);
    server_send("text_block", text);
    velk_client_rpc::text_block output;
    output.set_text("scan result");
    output.set_extra_info("tab7");
    server_send("command_output", output);
    velk_client_rpc::generic_kv_event kv;
    kv.set_key("login");
    kv.set_kvalue("Vela");
    kv.set_kvalue_int(-5);
    server_send("kvp", kv);
    // Clear resets every field. The second kvp therefore carries only a key, and the third carries
    // only kvalue; the expected kv list has no entry for the keyless third one.
    kv.Clear();
    kv.set_key("event");
    server_send("kvp", kv);
    kv.Clear();
    kv.set_kvalue("orphan");
    server_send("kvp", kv);
    velk_client_rpc::audio_playout_data sound;
    sound.set_short_clip_filename("door_open");
    server_send("sound", sound);
    velk_client_rpc::channel_send_data chat;
    chat.set_channel_name("ooc");
    chat.set_sent_message("[ooc] hi");
    server_send("channelsend", chat);
    velk_client_rpc::text_block unknown;
    // A packet name with no handler must not end the connection, which the final is_connected
    // check confirms.
    server_send("no_such_packet", unknown);
    // The wait ends on the channel event, and the earlier packets were sent before it on the same
    // socket.
    ASSERT_TRUE(pump_until([&] { return events_.channels.size() == 1; }));
    EXPECT_EQ(events_.text, game_text);
    EXPECT_EQ(events_.command_outputs, (std::vector<std::string>{"tab7:scan result"}));
    EXPECT_EQ(events_.kv, (std::vector<std::string>{"login=Vela/-5", "event=(none)/0"}));
    EXPECT_EQ(events_.sounds, (std::vector<std::string>{"door_open"}));
    EXPECT_EQ(events_.channels, (std::vector<std::string>{"ooc:[ooc] hi"}));
    EXPECT_TRUE(connection_->is_connected());
}

TEST_F(game_connection_test, game_packets_reach_the_game_sink_only_when_one_is_set) {
    struct game_sink : packet_sink {
        std::vector<int> ships;
        void ship_position(const qvclient_rpc::ship_data& m) override { ships.push_back(m.ship_id()); }
    } sink;
    // The sink is set before connecting, so this connection handles ship_pos.
    connection_->set_game_sink(&sink);
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    qvclient_rpc::ship_data ship;
    ship.set_ship_id(42);
    server_send("ship_pos", ship);
    velk_client_rpc::audio_playout_data sound;
    sound.set_short_clip_filename("after");
    server_send("sound", sound);
    // The wait is on the sound sent after ship_pos, so by then the ship packet has had its turn.
    ASSERT_TRUE(pump_until([&] { return events_.sounds.size() == 1; }));
    EXPECT_EQ(sink.ships, (std::vector<int>{42}));
    connection_->close_connection();
    ASSERT_TRUE(pump_until([&] { return !events_.closed.empty(); }));

    // Without a game sink the game packets stay unregistered: the channel interface reports them.
    connection_->set_game_sink(nullptr);
    // Clearing these makes connect_and_authenticate wait for the new server socket and a fresh
    // identity packet, instead of passing at once on values left over from the first connection.
    server_socket_ = nullptr;
    version_.clear();
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    log_capture capture;
    server_send("ship_pos", ship);
    server_send("sound", sound);
    ASSERT_TRUE(pump_until([&] { return events_.sounds.size() == 2; }));
    // The sink still holds only 42, so the second ship_pos did not reach it.
    EXPECT_EQ(sink.ships, (std::vector<int>{42}));
    EXPECT_NE(capture.text().find("unknown packet service name 'ship_pos'"), std::string::npos);
}

TEST_F(game_connection_test, two_missed_keepalives_warn_and_the_third_ends_the_connection) {
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    auto* socket = connection_->socket();
    // In this test keepalive_result(true, ...) counts as a miss. Two misses give two warnings and
    // the connection stays up.
    socket->keepalive_result(true, 0, 0, 0, 0);
    socket->keepalive_result(true, 0, 0, 0, 0);
    EXPECT_EQ(events_.warnings.size(), 2u);
    EXPECT_TRUE(connection_->is_connected());
    socket->keepalive_result(false, 5, 5, 6, 6);
    // A call with false resets the miss count to zero.
    EXPECT_EQ(socket->keepalive_failures(), 0u);
    for (int i = 0; i < 3; ++i) socket->keepalive_result(true, 0, 0, 0, 0);
    // After the reset, two more misses warn (2 + 2 = 4 warnings), and the third ends the
    // connection with the time-out message instead of a warning.
    EXPECT_EQ(events_.warnings.size(), 4u);
    EXPECT_EQ(events_.warnings[0], "Warning - network lag, unable contact server.  Retrying.");
    EXPECT_EQ(events_.closed, (std::vector<std::string>{"Network connection timed out."}));
    EXPECT_FALSE(connection_->has_socket());
}

TEST_F(game_connection_test, close_and_reconnect) {
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    // The close notice is recorded without pumping, and the socket is gone straight away.
    connection_->close_connection();
    EXPECT_FALSE(connection_->has_socket());
    EXPECT_EQ(events_.closed, (std::vector<std::string>{"Connection to server closed.\n"}));
    version_.clear();
    server_socket_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(connect_and_authenticate());
    // Each connect calls connection_starting again, so two connects give a count of 2.
    EXPECT_EQ(events_.starting, 2);
}

TEST_F(game_connection_test, second_connect_while_a_socket_exists_is_refused) {
    connection_->connect(0);
    log_capture capture;
    // The second call only logs a refusal. The first connect still completes, as the checks below
    // show.
    connection_->connect(0);
    EXPECT_TRUE(capture.contains("Error in start_rpc_connect(), connection already in progress?"));
    ASSERT_TRUE(pump_until([&] { return !version_.empty(); }));
    EXPECT_TRUE(connection_->is_connected());
}

TEST_F(game_connection_test, refused_connection_reports_failure_then_closed) {
    // A port nothing listens on: bind a listener, note its port, and destroy it.
    auto* spare = velk_rpc_listen("127.0.0.1", 0, server_key_.get(), nullptr);
    ASSERT_NE(spare, nullptr);
    int port = spare->port;
    // Setting close_time and running a few passes lets the main loop tear the spare listener down,
    // leaving its port without a listener.
    spare->close_time = 1;
    for (int i = 0; i < 5; ++i) server_main_loop_pass();
    connection_->connect(port);
    // Either outcome is accepted: an immediate start failure, or a failed status followed by the
    // closed notice.
    ASSERT_TRUE(pump_until([&] { return !events_.closed.empty() || !events_.start_failures.empty(); }));
    if (events_.start_failures.empty()) {
        EXPECT_EQ(events_.statuses, (std::vector<int>{CONNECT_STATUS_FAILED}));
        EXPECT_EQ(events_.closed, (std::vector<std::string>{"Connection to server closed.\n"}));
    }
    EXPECT_FALSE(connection_->is_connected());
}

TEST_F(game_connection_test, a_server_that_stalls_the_connect_ends_it_after_thirty_seconds) {
    // TLS comes up, then the server never reads: the negotiation and authentication never finish.
    struct deaf_socket : velk_server_rpc_socket {
        deaf_socket(const vrk* key)
            : velk_server_rpc_socket(0, key, velk_rpc_channel_base::role_server, nullptr) {}
        // Doing nothing on incoming data means the server never answers after TLS comes up.
        void read_connected() override {}
    };
    const vrk* key = server_key_.get();
    auto* stalling = new velk_server_socket_listener(
        true, [key]() -> velk_server_socket_writeable* { return new deaf_socket(key); });
    ASSERT_TRUE(stalling->listen_on("127.0.0.1", 0));
    // From here the clock is frozen, and only velk_test_clock_advance_ms moves it.
    velk_test_clock_set_ms(get_time_ms());  // from here on the seconds pass when the test says
    server_main_loop_pass();
    connection_->connect(stalling->port);
    int seconds = 0;
    bool ended = false;
    // Each outer iteration is one simulated second: up to 20 loop passes, then a 1000 ms advance.
    // The ++seconds also runs for the iteration that saw the close, so seconds counts every
    // iteration run, and the limit of 100 keeps the loop finite.
    for (; seconds < 100 && !ended; ++seconds) {
        for (int pass = 0; pass < 20 && !ended; ++pass) {
            server_main_loop_pass();
            ended = !events_.closed.empty();
        }
        velk_test_clock_advance_ms(1000);
    }
    velk_test_clock_release();
    // The 29 to 32 window allows for the pass that notices the timeout falling a second early or
    // late.
    EXPECT_GE(seconds, 29);
    EXPECT_LE(seconds, 32);
    // Transport came up, then the connect was failed without ever reaching the authenticated
    // status.
    EXPECT_EQ(events_.statuses, (std::vector<int>{CONNECT_STATUS_TRANSPORT_UP, CONNECT_STATUS_FAILED}));
    EXPECT_EQ(events_.closed, (std::vector<std::string>{"Connection to server closed.\n"}));
    EXPECT_FALSE(connection_->has_socket());
    // Marks the stalling listener for the main loop to close, as was done for the spare listener.
    stalling->close_time = 1;
}

// With no socket, sends are logged as errors instead of being attempted, and get_latency reports
// false.
TEST_F(game_connection_test, without_a_socket_sends_are_logged) {
    log_capture capture;
    connection_->send_command("look");
    connection_->startup_send_uuid_and_version();
    EXPECT_TRUE(capture.contains("Error in send_command(), no connection available?"));
    EXPECT_TRUE(capture.contains("Error in startup_send_uuid_and_version(), no connection available?"));
    int a, b, c, d;
    EXPECT_FALSE(connection_->get_latency(&a, &b, &c, &d));
}
