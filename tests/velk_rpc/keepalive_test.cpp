/*
 * Tests the keepalive built into velk_rpc_channel_interface under a test clock that the fixture
 * pins, so round-trip times are set exactly with velk_test_clock_advance_ms. keepalive_step is
 * called until a ping transaction to rpc/ping is queued. Delivering that ping to a peer and its
 * answer back reports, through the set_keepalive_result_callback callback, the measured latency,
 * the figure the peer reports and running averages of both. The tests cover ping timing, the ping
 * header, averaging, clamping of reported figures and the failure of an unanswered ping.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "velk_rpc/velk_rpc_channel_interface.h"

namespace {

// Same hand-off as in the channel interface tests: each entry is released after the receiver has
// read its payload.
int deliver(velk_rpc_channel_interface& from, velk_rpc_channel_interface& to) {
    int n = 0;
    while (from.has_outgoing()) {
        velk_rpc_tx_entry* entry = from.take_outgoing();
        to.rx_store_block(entry->header, reinterpret_cast<const uint8_t*>(entry->payload.data()),
                          static_cast<uint32_t>(entry->payload.size()));
        velk_rpc_channel_interface::release_outgoing(entry);
        n++;
    }
    return n;
}

// Fields follow the callback's argument order: the own latest figure and its average, then the
// peer's reported latest figure and its average.
struct result {
    bool failed;
    int observed, observed_average, peer, peer_average;
};

struct recorder {
    std::vector<result> results;
    // The callback is a plain function with a context pointer, so the recorder passes itself as
    // the context and the callback casts it back.
    static void callback(void* context, bool failed, int a, int b, int c, int d) {
        static_cast<recorder*>(context)->results.push_back({failed, a, b, c, d});
    }
};

class Keepalive : public ::testing::Test {
  protected:
    // Fixes the test clock so that no real time passes between ping and answer; TearDown hands the
    // clock back for later tests.
    void SetUp() override { velk_test_clock_set_ms(1000000); }
    void TearDown() override { velk_test_clock_release(); }

    // Runs keepalive steps until a ping is queued; returns the number of steps.
    int steps_to_ping(velk_rpc_channel_interface& iface) {
        // 40 steps is more than the longest expected interval, so -1 means no ping came.
        for (int steps = 1; steps <= 40; steps++) {
            iface.keepalive_step();
            if (iface.has_outgoing())
                return steps;
        }
        return -1;
    }
};

// The first ping is due after exactly 30 steps, and later ones come between 27 and 33. 200
// intervals are checked so that the spread is sampled. Queued pings are released unanswered before
// the next interval is counted.
TEST_F(Keepalive, FirstPingAfterThirtySecondsThenEveryTwentySevenToThirtyThree) {
    velk_rpc_channel_interface iface;
    EXPECT_EQ(steps_to_ping(iface), 30);
    for (int i = 0; i < 200; i++) {
        while (iface.has_outgoing()) velk_rpc_channel_interface::release_outgoing(iface.take_outgoing());
        const int interval = steps_to_ping(iface);
        EXPECT_GE(interval, 27);
        EXPECT_LE(interval, 33);
    }
}

TEST_F(Keepalive, PingCarriesServiceAndTimeout) {
    velk_rpc_channel_interface iface;
    steps_to_ping(iface);
    velk_rpc_tx_entry* entry = iface.take_outgoing();
    EXPECT_EQ(entry->header.rpc_service_name(), "rpc/ping");
    EXPECT_EQ(entry->header.proto_name(), "velk_server_rpc.keepalive_info");
    EXPECT_EQ(entry->header.frame_type(), 2);
    EXPECT_EQ(entry->header.timeout_ms(), 15000);
    EXPECT_TRUE(entry->payload.empty()) << "latency 0 is absent on the wire";
    velk_rpc_channel_interface::release_outgoing(entry);
}

// The expected averages fit three parts old to one part new, with the first sample taken as it is:
// (3 × 40 + 80) / 4 = 50. A 0 ms round trip is logged and left out of both figures.
TEST_F(Keepalive, LatencyFiguresAndAverages) {
    log_capture log;
    velk_rpc_channel_interface client;
    velk_rpc_channel_interface server;
    recorder rec;
    client.set_keepalive_result_callback(&recorder::callback, &rec);
    auto round_trip = [&](int ms) {
        steps_to_ping(client);
        velk_test_clock_advance_ms(ms);
        deliver(client, server);
        deliver(server, client);
    };
    round_trip(40);
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_FALSE(rec.results[0].failed);
    EXPECT_EQ(rec.results[0].observed, 40);
    EXPECT_EQ(rec.results[0].observed_average, 40);
    EXPECT_EQ(rec.results[0].peer, 0) << "the server has measured nothing";
    round_trip(80);
    EXPECT_EQ(client.observed_latency_ms(), 80);
    EXPECT_EQ(client.observed_average_ms(), 50);
    round_trip(0);
    EXPECT_EQ(client.observed_latency_ms(), 80) << "a 0 ms ping changes nothing";
    EXPECT_EQ(client.observed_average_ms(), 50);
    EXPECT_TRUE(log.contains("bogus rpc keepalive latency of 0 ms"));

    // The peer reports its own figure in its answers.
    recorder server_rec;
    server.set_keepalive_result_callback(&recorder::callback, &server_rec);
    // Here the server pings. The client answers with its own latest figure, 80, which becomes both
    // the server's first peer figure and its peer average.
    steps_to_ping(server);
    velk_test_clock_advance_ms(20);
    deliver(server, client);
    deliver(client, server);
    ASSERT_EQ(server_rec.results.size(), 1u);
    EXPECT_EQ(server_rec.results[0].observed, 20);
    EXPECT_EQ(server_rec.results[0].peer, 80);
    EXPECT_EQ(server_rec.results[0].peer_average, 80);
}

// Reported figures are capped at 1000000 and negatives are raised to 0 before averaging, so the
// average stays in range. For example, (3 × 1000000 + 50) / 4 = 750012, then (3 × 750012 + 0) / 4
// = 562509, then (3 × 562509) / 4 = 421881, with fractions dropped.
TEST_F(Keepalive, HostilePeerFiguresAreClampedAndCannotOverflowTheAverage) {
    velk_rpc_channel_interface client;
    velk_rpc_channel_interface server;
    // The peer answers each ping with a figure of its choosing.
    auto answer = [&](int32_t peer_figure) {
        steps_to_ping(client);
        velk_test_clock_advance_ms(30);
        velk_rpc_tx_entry* ping = client.take_outgoing();
        velk_server_rpc::keepalive_info reply;
        reply.set_latency_ms(peer_figure);
        // The reply is built by hand and sent under the ping's transaction id, so any latency
        // value can reach the client.
        server.send_transaction_response(ping->header.transaction_id(), reply);
        velk_rpc_channel_interface::release_outgoing(ping);
        deliver(server, client);
    };
    const struct {
        int32_t sent;
        int latest;
        int average;
    } cases[] = {
        {536870912, 1000000, 1000000},  // 4 x this overflowed 32 bits
        {2147483647, 1000000, 1000000}, {50, 50, 750012}, {-2147483647 - 1, 0, 562509}, {-7, 0, 421881},
    };
    for (const auto& c : cases) {
        answer(c.sent);
        EXPECT_EQ(client.peer_latency_ms(), c.latest) << c.sent;
        EXPECT_EQ(client.peer_average_ms(), c.average) << c.sent;
        EXPECT_EQ(client.observed_latency_ms(), 30) << "the own figure is measured, not reported";
    }
}

TEST_F(Keepalive, UnansweredPingFailsOnTheFifteenthTick) {
    // Raised so that the informational failure line is captured; it is set back to 1 at the end.
    log_level = 3;  // the failure line is informational
    log_capture log;
    velk_rpc_channel_interface client;
    recorder rec;
    client.set_keepalive_result_callback(&recorder::callback, &rec);
    steps_to_ping(client);
    while (client.has_outgoing()) velk_rpc_channel_interface::release_outgoing(client.take_outgoing());
    // The ping was discarded, so only the transaction timeout can end it, and that reports failed
    // with code 30.
    for (int tick = 1; tick <= 14; tick++) client.tick_transactions();
    EXPECT_TRUE(rec.results.empty());
    client.tick_transactions();
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_TRUE(rec.results[0].failed);
    EXPECT_TRUE(log.contains("rpc interface keepalive failed, code 30 'transaction timeout'."));
    log_level = 1;
}

}  // namespace
