#pragma once
// Shared pieces of the network tests: a probe connection socket that records what happens to it,
// raw loopback helpers, and a fixture that runs the registry through server main-loop passes on
// the test clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/velk_server_socket_listener.h"
#include "net/velk_server_socket_writeable.h"
#include "platform/socket.h"

// What a probe saw; kept apart from the probe because the registry destroys probes.
struct probe_record {
    std::string received;
    std::vector<std::string> start_failures;
    std::vector<std::string> closes;  // "failed:<reason>" or "delayed:<reason>"
    int successes = 0;
    int accepted = 0;
    int ticks = 0;
    bool destroyed = false;
};

class probe_socket : public velk_server_socket_writeable {
  public:
    explicit probe_socket(bool ssl_capable, std::shared_ptr<probe_record> record = nullptr);
    ~probe_socket() override;

    const char* get_peer_name() override { return peer_ip; }
    const char* get_type_name() override { return "probe"; }
    void process() override {}
    void tick() override { ++record->ticks; }
    void write(const char* text) override { outgoing.append(text); }
    void do_delayed_close(const char* reason) override;
    void do_transport_failed_close(const char* reason) override;
    void report_connection_accepted() override { ++record->accepted; }
    void start_connection_success() override { ++record->successes; }
    void start_connection_failed(const char* reason) override;
    const char* get_failure_reason() override { return failure_reason; }
    velk_socket_buffer* get_next_outgoing_buffer() override;
    void read_connected() override;

    std::shared_ptr<probe_record> record;
    std::string outgoing;  // bytes still to hand to the socket
    const char* failure_reason = nullptr;
    bool close_on_start_failure = true;
    bool read_paused = false;                     // leave incoming bytes in the kernel
    std::function<void(probe_socket*)> on_close;  // runs inside the close notification
};

// A TCP listener on 127.0.0.1 outside the registry; nothing accepts from it unless the test does.
struct raw_listener {
    explicit raw_listener(int backlog = 16);
    ~raw_listener();
    platform_socket accept_one();  // blocking
    platform_socket handle = platform_socket_invalid;
    int port = 0;
};

// A port on 127.0.0.1 where nobody listens (bound briefly, then released).
int unused_loopback_port();
// Blocking connect of a raw socket to 127.0.0.1:port; the handle or -1.
platform_socket raw_connect(int port);
// Writes all bytes to a blocking raw socket.
bool raw_send_all(platform_socket handle, const std::string& data);
// Reads until `size` bytes arrived or the peer closed.
std::string raw_receive(platform_socket handle, size_t size);
// A recognisable byte pattern of the given length.
std::string pattern_bytes(size_t size, unsigned seed);

class net_loop_fixture : public ::testing::Test {
  protected:
    static constexpr uint64_t start_ms = 1'700'000'000'000ULL;

    void SetUp() override;
    void TearDown() override;

    // Runs main-loop passes until done() is true or the pass budget is spent; true when done.
    static bool pump_until(const std::function<bool()>& done);
    static void pump(int passes);
    static void advance_seconds(int seconds);
    static bool is_registered(const velk_server_socket* socket);

    // A registered listener on 127.0.0.1 with an ephemeral port whose accepted connections are
    // probes reporting to *records.
    velk_server_socket_listener* listen(bool use_tls, std::vector<std::shared_ptr<probe_record>>* records,
                                        std::vector<probe_socket*>* sockets = nullptr);
};
