// The socket registry: pass order, close times and removal, ticks, and walks that survive closes.

#include "net/velk_server_socket.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <set>
#include <string>

#include "foundation/clock.h"
#include "foundation/log_capture.h"
#include "foundation/main_loop.h"
#include "tests/net/net_test_support.h"

namespace {

class registry_test : public net_loop_fixture {
  protected:
    // A connected plain pair through a registered listener; returns {client, accepted}.
    std::pair<probe_socket*, probe_socket*> connected_pair() {
        velk_server_socket_listener* listener = listen(false, &records, &accepted);
        auto* client = new probe_socket(false);
        client->start_connection("127.0.0.1", listener->port);
        EXPECT_TRUE(pump_until([&] { return client->record->successes == 1 && accepted.size() == 1; }));
        return {client, accepted.empty() ? nullptr : accepted.back()};
    }

    std::vector<std::shared_ptr<probe_record>> records;
    std::vector<probe_socket*> accepted;
};

TEST_F(registry_test, EmptyRegistryPassesReportNothing) {
    log_capture log;
    pump(3);
    advance_seconds(1);
    pump(1);
    EXPECT_EQ(0, velk_server_socket::registry_count());
    EXPECT_FALSE(log.contains("Error"));
}

TEST_F(registry_test, NewestSocketIsFirstAndCountFollowsRegistration) {
    auto* first = new probe_socket(false);
    auto* second = new probe_socket(false);
    EXPECT_EQ(second, velk_server_socket::registry_head());
    EXPECT_EQ(first, second->next);
    EXPECT_EQ(2, velk_server_socket::registry_count());
}

TEST_F(registry_test, DelayedCloseWithoutOutputPathIsRemovedAtItsCloseTime) {
    auto* socket = new probe_socket(false);  // no handle: never offered to the write pass
    auto record = socket->record;
    socket->close_delayed("bye");
    EXPECT_EQ(velk_socket_now_seconds() + 10, socket->close_time);
    advance_seconds(9);
    pump(3);
    EXPECT_FALSE(record->destroyed);
    advance_seconds(1);
    pump(1);
    EXPECT_TRUE(record->destroyed);
    EXPECT_EQ(0, velk_server_socket::registry_count());
}

TEST_F(registry_test, EarlierCloseTimeWins) {
    auto* socket = new probe_socket(false);
    socket->transport_failed("now");
    uint64_t failed_at = socket->close_time;
    socket->close_delayed("later");
    EXPECT_EQ(failed_at, socket->close_time);
}

TEST_F(registry_test, FailureInTheWritePassIsDestroyedAtTheNextReadPass) {
    auto [client, server] = connected_pair();
    ASSERT_NE(nullptr, server);
    auto client_record = client->record;
    auto server_record = server->record;
    // Both fail in the same write walk; each handler closes the socket it is called for.
    client->failure_reason = "client gave up";
    server->failure_reason = "server gave up";
    velk_server_socket::write_sockets();
    EXPECT_EQ(std::vector<std::string>{"failed:client gave up"}, client_record->closes);
    EXPECT_EQ(std::vector<std::string>{"failed:server gave up"}, server_record->closes);
    EXPECT_TRUE(is_registered(client));
    EXPECT_TRUE(is_registered(server));
    velk_server_socket::read_sockets();
    EXPECT_TRUE(client_record->destroyed);
    EXPECT_TRUE(server_record->destroyed);
}

TEST_F(registry_test, SocketInTheExceptionSetIsNotReadAndFailsInTheWritePass) {
    auto [client, server] = connected_pair();
    ASSERT_NE(nullptr, server);
    auto server_record = server->record;
    // Urgent (out-of-band) data is what puts a TCP socket in the exception set of select.
    ASSERT_EQ(1, ::send(client->net.handle, "!", 1, MSG_OOB));
    ASSERT_TRUE(pump_until([&] { return !server_record->closes.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"failed:write select exception"}, server_record->closes);
    EXPECT_TRUE(server_record->received.empty());
    ASSERT_TRUE(pump_until([&] { return server_record->destroyed; }));
}

TEST_F(registry_test, ClosingSocketIsNotReadAndGoesOnceItsOutputHasDrained) {
    auto [client, server] = connected_pair();
    ASSERT_NE(nullptr, server);
    auto server_record = server->record;
    ASSERT_TRUE(raw_send_all(client->net.handle, "unread bytes"));
    server->close_delayed("closing");
    ASSERT_TRUE(pump_until([&] { return server_record->destroyed; }));
    EXPECT_TRUE(server_record->received.empty());
    EXPECT_LT(velk_socket_now_seconds(), static_cast<uint64_t>(start_ms / 1000 + 10));  // no 10 s wait
}

TEST_F(registry_test, TwoSecondsBetweenPassesGiveOneTick) {
    auto* socket = new probe_socket(false);
    auto record = socket->record;
    pump(1);
    int before = record->ticks;
    advance_seconds(2);
    pump(1);
    EXPECT_EQ(before + 1, record->ticks);
    velk_test_clock_advance_ms(400);
    pump(2);
    EXPECT_EQ(before + 1, record->ticks);
    velk_test_clock_advance_ms(600);
    pump(1);
    EXPECT_EQ(before + 2, record->ticks);
}

TEST_F(registry_test, DestructionOutsideTheRegistryIsReportedAndUnlinks) {
    log_capture log;
    auto* kept = new probe_socket(false);
    auto* stray = new probe_socket(false);
    delete stray;
    EXPECT_TRUE(log.contains("velk_server_socket.softfail CRITICAL ERROR - SOCKET DESTRUCT OUT OF LOCK."));
    EXPECT_EQ(1, velk_server_socket::registry_count());
    EXPECT_EQ(kept, velk_server_socket::registry_head());
    EXPECT_EQ(nullptr, kept->next);
    pump(2);  // the walk never meets the freed socket
}

TEST_F(registry_test, ListenerRefusesConnectionsItsFactoryDeclines) {
    log_capture log;
    auto* listener = new velk_server_socket_listener(false, nullptr);
    ASSERT_TRUE(listener->listen_on("127.0.0.1", 0));
    platform_socket peer = raw_connect(listener->port);
    ASSERT_NE(platform_socket_invalid, peer);
    ASSERT_TRUE(pump_until([&] { return log.contains("connection refused by factory"); }));
    char byte = 0;
    EXPECT_EQ(0, platform_socket_recv(peer, &byte, 1));  // the peer sees the close
    EXPECT_EQ(1, velk_server_socket::registry_count());
    platform_socket_close(peer);
}

// Out of descriptors, a queued connection keeps the listener readable on every pass: it pauses
// accepting for a second at a time with one log line per pause, then takes the connection once a
// descriptor is free.
TEST_F(registry_test, ListenerOutOfDescriptorsPausesAndLogsOncePerPause) {
    velk_server_socket_listener* listener = listen(false, &records, &accepted);
    platform_socket peer = raw_connect(listener->port);
    ASSERT_NE(platform_socket_invalid, peer);
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    // Every descriptor below the lowered limit in use, so accept has none to give.
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    std::vector<int> fillers;
    for (int filler; (filler = dup(0)) >= 0;) fillers.push_back(filler);
    log_capture log;
    for (int second = 0; second < 3; ++second) {
        pump(40);
        advance_seconds(1);
    }
    EXPECT_EQ(3, log.count("accept failed, out of file descriptors; accepting again in a second."))
        << log.text();
    EXPECT_TRUE(accepted.empty());
    for (int filler : fillers) close(filler);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(pump_until([&] { return accepted.size() == 1; }));
    EXPECT_FALSE(listener->accepting_paused());
    platform_socket_close(peer);
}

// The registry outgrows one 64-handle set: the oldest sockets (the listener among them) must still
// be polled, so every connection is accepted and every byte sent each way arrives.
TEST_F(registry_test, MoreSocketsThanOneSetHoldsAreAllReadAndWritten) {
    constexpr int connections = 70;  // 140 connection sockets and the listener
    velk_server_socket_listener* listener = listen(false, &records, &accepted);
    std::vector<probe_socket*> clients;
    for (int i = 0; i < connections; ++i) {
        // One at a time, so the listen backlog never overflows and no SYN waits for a retry.
        auto* client = new probe_socket(false);
        client->start_connection("127.0.0.1", listener->port);
        clients.push_back(client);
        ASSERT_TRUE(pump_until([&] { return static_cast<int>(accepted.size()) == i + 1; }))
            << accepted.size() << " accepted";
    }
    for (int i = 0; i < connections; ++i) {
        clients[i]->outgoing = "up" + std::to_string(i);
        accepted[i]->outgoing = "down";
    }
    ASSERT_TRUE(pump_until([&] {
        for (int i = 0; i < connections; ++i) {
            if (clients[i]->record->received != "down" || accepted[i]->record->received.empty()) {
                return false;
            }
        }
        return true;
    }));
    std::set<std::string> uploads;
    for (probe_socket* server_side : accepted) {
        uploads.insert(server_side->record->received);
    }
    EXPECT_EQ(static_cast<size_t>(connections), uploads.size());
}

}  // namespace
