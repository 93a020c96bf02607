/*
 * Implements the network test helpers. probe_socket is a connection socket that writes everything
 * it observes into a probe_record held by shared_ptr, so tests can read it after the registry
 * deletes the socket. The raw helpers open, connect, send and receive plain blocking loopback
 * sockets outside the registry. net_loop_fixture resets process state, pins the test clock and
 * starts the server and TLS layers. It then drives the registry by calling server_main_loop_pass
 * directly, either a fixed number of times or until a condition holds.
 */
#include "tests/net/net_test_support.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/test_resets.h"
#include "net/velk_socket_buffer.h"
#include "net/velk_ssl.h"
#include "platform/time.h"
#include "tests/support/pump_until.h"

// Uses the given record, so a listener factory can keep a handle to it, and otherwise makes a
// private one.
probe_socket::probe_socket(bool ssl_capable, std::shared_ptr<probe_record> shared)
    : velk_server_socket_writeable(0, ssl_capable),
      record(shared ? std::move(shared) : std::make_shared<probe_record>()) {}

probe_socket::~probe_socket() {
    // Marks the shared record, which outlives the socket, so a test can see that the probe was
    // destroyed.
    record->destroyed = true;
}

void probe_socket::do_delayed_close(const char* reason) {
    // Records the reason with its kind prefix, with null written as (null). It then runs on_close
    // before the base class handles the close.
    record->closes.push_back(std::string("delayed:") + (reason ? reason : "(null)"));
    if (on_close) {
        on_close(this);
    }
    velk_server_socket_writeable::do_delayed_close(reason);
}

void probe_socket::do_transport_failed_close(const char* reason) {
    record->closes.push_back(std::string("failed:") + (reason ? reason : "(null)"));
    if (on_close) {
        on_close(this);
    }
    velk_server_socket_writeable::do_transport_failed_close(reason);
}

void probe_socket::start_connection_failed(const char* reason) {
    record->start_failures.push_back(reason ? reason : "(null)");
    // With close_on_start_failure cleared, a test keeps the socket after a failed start. Otherwise
    // transport_failed is called with the same reason.
    if (close_on_start_failure) {
        transport_failed(reason);
    }
}

velk_socket_buffer* probe_socket::get_next_outgoing_buffer() {
    // Hands pending output out in chunks of at most max_payload bytes, removing each chunk from
    // outgoing. Null means nothing is left to send.
    if (outgoing.empty()) {
        return nullptr;
    }
    velk_socket_buffer* buffer = velk_socket_buffer::get();
    size_t count = std::min<size_t>(outgoing.size(), velk_socket_buffer::max_payload);
    std::memcpy(buffer->data, outgoing.data(), count);
    buffer->length = static_cast<uint16_t>(count);
    outgoing.erase(0, count);
    return buffer;
}

void probe_socket::read_connected() {
    // A paused probe reads nothing, so incoming bytes stay queued in the kernel.
    if (read_paused) {
        return;
    }
    // One static 256 KiB buffer serves all probes, and its contents are copied into the record
    // straight away.
    static char buffer[262144];
    int count = read_fd_raw(buffer, sizeof(buffer));
    record->received.append(buffer, static_cast<size_t>(count));
}

raw_listener::raw_listener(int backlog) {
    handle = platform_socket_create_tcp();
    platform_ipv4_address address;
    address.family = platform_af_inet;
    platform_inet_addr("127.0.0.1", &address.address_be);
    platform_socket_bind(handle, address);
    platform_socket_listen(handle, backlog);
    platform_ipv4_address bound;
    platform_socket_local_address(handle, &bound);
    port = platform_ntohs(bound.port_be);
}

raw_listener::~raw_listener() {
    platform_socket_close(handle);
}

platform_socket raw_listener::accept_one() {
    int accepted = platform_socket_accept(handle, nullptr);
    // Any negative result from accept becomes platform_socket_invalid.
    return accepted < 0 ? platform_socket_invalid : accepted;
}

int unused_loopback_port() {
    raw_listener probe(1);
    return probe.port;  // released when probe goes; nobody else binds ephemeral ports here
}

platform_socket raw_connect(int port) {
    int handle = platform_socket_create_tcp();
    platform_ipv4_address address;
    address.family = platform_af_inet;
    address.port_be = platform_htons(static_cast<uint16_t>(port));
    platform_inet_addr("127.0.0.1", &address.address_be);
    // On a failed connect the handle is closed before the invalid handle is returned, so it does
    // not leak.
    if (platform_socket_connect(handle, address) != 0) {
        platform_socket_close(handle);
        return platform_socket_invalid;
    }
    return handle;
}

bool raw_send_all(platform_socket handle, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        int count = platform_socket_send(handle, data.data() + sent, data.size() - sent);
        // A send that returns zero or an error stops with false, and partial sends loop on the
        // remainder.
        if (count <= 0) {
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

std::string raw_receive(platform_socket handle, size_t size) {
    std::string out;
    char buffer[65536];
    while (out.size() < size) {
        // Each read asks for no more than is still missing, so the result never exceeds size. A
        // closed peer or an error returns what arrived so far, which may be short.
        int count = platform_socket_recv(handle, buffer, std::min(sizeof(buffer), size - out.size()));
        if (count <= 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(count));
    }
    return out;
}

std::string pattern_bytes(size_t size, unsigned seed) {
    std::string out(size, '\0');
    // The output is deterministic per seed. The seed is mixed by one multiply, then each byte is
    // the top 8 bits of a 32-bit state updated by a multiply and an add.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        out[i] = static_cast<char>(state >> 24);
    }
    return out;
}

void net_loop_fixture::SetUp() {
    // Process state is reset first, so nothing from an earlier test survives. The clock is then
    // pinned at start_ms, and main-loop passes are installed before the server and TLS layers
    // start.
    reset_process_state_for_tests();
    velk_test_clock_set_ms(start_ms);
    velk_server_socket::install_main_loop_passes();
    ASSERT_TRUE(server_main_startup());
    ASSERT_TRUE(velk_ssl_server_startup(nullptr, nullptr));
}

void net_loop_fixture::TearDown() {
    // Resets process state again after each test, as SetUp does before it.
    reset_process_state_for_tests();
}

bool net_loop_fixture::pump_until(const std::function<bool()>& done) {
    int pass = 0;
    // Leaves the pass budget and the done check to the shared pump_until, with each step running
    // one server main-loop pass.
    return ::pump_until(done, [&pass] {
        server_main_loop_pass();
        // Loopback delivery may happen on another kernel thread: give it a moment now and then.
        if (++pass % 64 == 0) {
            platform_sleep_ms(1);
        } else {
            sched_yield();
        }
    });
}

void net_loop_fixture::pump(int passes) {
    // Runs a fixed number of passes with no stop condition, yielding between them.
    for (int pass = 0; pass < passes; ++pass) {
        server_main_loop_pass();
        sched_yield();
    }
}

void net_loop_fixture::advance_seconds(int seconds) {
    // The seconds are widened to 64 bits before multiplying by 1000, so large counts do not
    // overflow int.
    velk_test_clock_advance_ms(static_cast<uint64_t>(seconds) * 1000);
}

bool net_loop_fixture::is_registered(const velk_server_socket* socket) {
    // Walks the registry's linked list from its head, comparing addresses only, so the pointer of
    // a freed socket can be checked without dereferencing it.
    for (velk_server_socket* s = velk_server_socket::registry_head(); s != nullptr; s = s->next) {
        if (s == socket) {
            return true;
        }
    }
    return false;
}

velk_server_socket_listener* net_loop_fixture::listen(bool use_tls,
                                                      std::vector<std::shared_ptr<probe_record>>* records,
                                                      std::vector<probe_socket*>* sockets) {
    // Each accepted connection gets a new probe that is not TLS-capable and a fresh record
    // appended to *records. When sockets is given, it also receives the raw pointer.
    auto* listener = new velk_server_socket_listener(use_tls, [records, sockets]() {
        auto record = std::make_shared<probe_record>();
        records->push_back(record);
        auto* socket = new probe_socket(false, record);
        if (sockets != nullptr) {
            sockets->push_back(socket);
        }
        return socket;
    });
    // Port 0 asks for an ephemeral port. A failure to listen is reported as a test failure, but
    // the listener is still returned.
    EXPECT_TRUE(listener->listen_on("127.0.0.1", 0));
    return listener;
}
