/*
 * recording_port stands in for game_server_port. Its connected flag decides whether a send is
 * accepted, and playing is what is_playing reports. Each accepted packet is kept by name as
 * serialized bytes, which sent_as parses back into a message type. game_fixture calls the same
 * reset before and after every test. Its run_events and advance helpers run due events, advance
 * first moving the test clock, so timed batches can be stepped deterministically.
 */
#pragma once
// A port that records what the model sends, and a fixture that puts the log level, the event queue
// and the clock back around each test and captures the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "game/game_server_port.h"

struct sent_packet {
    std::string name;
    std::string bytes;
};

class recording_port : public game_server_port {
  public:
    bool is_playing() const override { return playing; }
    // While disconnected, a send fails and nothing is recorded, so tests can check that nothing
    // left.
    bool send_game_packet(const char* name, const google::protobuf::MessageLite& message) override {
        if (!connected)
            return false;
        sent.push_back({name, message.SerializeAsString()});
        return true;
    }
    template <class Message>
    Message sent_as(size_t i) const {
        Message message;
        EXPECT_TRUE(message.ParseFromString(sent.at(i).bytes));
        return message;
    }

    bool playing = true;
    bool connected = true;
    std::vector<sent_packet> sent;
};

class game_fixture : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Putting log_level back to 1 undoes tests that raise it. The clock is set to 5,000,000 ms, so
    // every test starts at the same time.
    static void reset() {
        log_level = 1;
        library_code_notify_reset_for_tests();
        velk_event_queue::reset_for_tests();
        velk_test_clock_release();
        velk_test_clock_set_ms(5000000);
    }
    static void run_events() { velk_event_queue::instance().run_due(); }
    static void advance(int ms) {
        velk_test_clock_advance_ms(static_cast<uint64_t>(ms));
        run_events();
    }

    recording_port port;
    log_capture log;
};
