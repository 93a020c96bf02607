// A connection in steady state allocates nothing of its own per read or write: socket buffers come
// from the pool and reads go straight into the caller's buffer. Counts this program's heap
// allocations (operator new) while TLS traffic flows both ways.

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/testing/allocation_counter.h"
#include "net/velk_socket_buffer.h"
#include "tests/net/net_test_support.h"

namespace {

char pattern[velk_socket_buffer::max_payload];

// Sends `to_send` bytes and counts what it receives, without any allocation of its own.
class counting_socket : public velk_server_socket_writeable {
  public:
    counting_socket() : velk_server_socket_writeable(0, true) {}
    const char* get_peer_name() override { return peer_ip; }
    const char* get_type_name() override { return "counting"; }
    void process() override {}
    void tick() override {}
    void write(const char*) override {}
    void do_delayed_close(const char* r) override { velk_server_socket_writeable::do_delayed_close(r); }
    void do_transport_failed_close(const char* r) override {
        velk_server_socket_writeable::do_transport_failed_close(r);
    }
    void report_connection_accepted() override { up = true; }
    void start_connection_success() override { up = true; }
    const char* get_failure_reason() override { return nullptr; }
    velk_socket_buffer* get_next_outgoing_buffer() override {
        if (to_send == 0) {
            return nullptr;
        }
        velk_socket_buffer* buffer = velk_socket_buffer::get();
        long count = to_send < velk_socket_buffer::max_payload ? to_send : velk_socket_buffer::max_payload;
        std::memcpy(buffer->data, pattern, static_cast<size_t>(count));
        buffer->length = static_cast<uint16_t>(count);
        to_send -= count;
        return buffer;
    }
    void read_connected() override {
        static char buffer[65536];
        received += read_fd_raw(buffer, sizeof(buffer));
    }

    long to_send = 0;
    long received = 0;
    bool up = false;
};

class steady_state_test : public net_loop_fixture {};

TEST_F(steady_state_test, TlsTrafficBothWaysMakesNoHeapAllocation) {
    counting_socket* server = nullptr;
    auto* listener =
        new velk_server_socket_listener(true, [&server]() { return server = new counting_socket; });
    ASSERT_TRUE(listener->listen_on("127.0.0.1", 0));
    auto* client = new counting_socket;
    ASSERT_EQ(1, client->start_connection("127.0.0.1", listener->port));
    ASSERT_TRUE(pump_until([&] { return client->up && server != nullptr && server->up; }));

    // Warm up: the pools and the TLS buffers reach their working size.
    const long chunk = 1024 * 1024;
    client->to_send = chunk;
    server->to_send = chunk;
    ASSERT_TRUE(pump_until([&] { return server->received == chunk && client->received == chunk; }));

    // The count sees this program's allocations at all.
    allocation_counting(true);
    int* volatile probe = new int(1);
    delete probe;
    allocation_counting(false);
    ASSERT_EQ(1, allocation_count());

    allocation_counting(true);
    client->to_send = 4 * chunk;
    server->to_send = 4 * chunk;
    bool done = pump_until([&] { return server->received == 5 * chunk && client->received == 5 * chunk; });
    allocation_counting(false);
    ASSERT_TRUE(done);
    EXPECT_EQ(0, allocation_count());
}

}  // namespace
