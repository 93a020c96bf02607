// TLS over loopback, in one thread: bytes pumped from a client to a server through the registry's
// connection sockets (main-loop passes, socket buffers, TLS reads that drain every waiting record),
// beside a bare OpenSSL client/server pair pumping the same bytes over the same kind of connection.
// The allocation counters show the steady state: heap allocations per iteration of our code (C++
// new) and of the TLS library.

#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/main_loop.h"
#include "foundation/testing/allocation_counter.h"
#include "net/velk_server_socket_listener.h"
#include "net/velk_server_socket_writeable.h"
#include "net/velk_socket_buffer.h"
#include "net/velk_ssl.h"

namespace {

// Counts each malloc and realloc the TLS library makes. Frees are not counted, so the figure is
// allocation calls only.
std::atomic<int64_t> ssl_allocations{0};

// The size, file and line signature matches what CRYPTO_set_mem_functions expects.
void* counting_malloc(size_t size, const char*, int) {
    ++ssl_allocations;
    return std::malloc(size);
}
void* counting_realloc(void* pointer, size_t size, const char*, int) {
    ++ssl_allocations;
    return std::realloc(pointer, size);
}
void counting_free(void* pointer, const char*, int) {
    std::free(pointer);
}

// Before any TLS library allocation, so every one of them is counted; C++ allocations are counted
// from the start as well.
[[maybe_unused]] const bool ssl_counting_installed =
    CRYPTO_set_mem_functions(counting_malloc, counting_realloc, counting_free);
// The comma expression calls allocation_counting(true) during static initialization and still
// yields a constant.
[[maybe_unused]] const bool cxx_counting_started = (allocation_counting(true), true);

// Each timed iteration moves 8 MiB from client to server.
constexpr int64_t bytes_per_iteration = 8 * 1024 * 1024;
// The contents are never checked. Its size bounds a single socket-buffer payload.
char pattern[velk_socket_buffer::max_payload];

// Used for both ends. The client supplies to_send bytes as outgoing buffers, and the server counts
// what it reads. The flags let the setup and pump loops see connection state.
class pump_socket : public velk_server_socket_writeable {
  public:
    pump_socket() : velk_server_socket_writeable(0, true) {}
    const char* get_peer_name() override { return peer_ip; }
    const char* get_type_name() override { return "pump"; }
    void process() override {}
    void tick() override {}
    void write(const char*) override {}
    void do_delayed_close(const char* reason) override {
        velk_server_socket_writeable::do_delayed_close(reason);
    }
    void do_transport_failed_close(const char* reason) override {
        failed = true;
        velk_server_socket_writeable::do_transport_failed_close(reason);
    }
    void report_connection_accepted() override { up = true; }
    void start_connection_success() override { up = true; }
    void start_connection_failed(const char* reason) override {
        failed = true;
        fprintf(stderr, "start failed: %s\n", reason);
    }
    const char* get_failure_reason() override { return nullptr; }
    // Hands out one buffer per call, holding up to max_payload bytes of the pattern, and lowers
    // to_send by that much. It returns nullptr once to_send is zero, which ends sending for this
    // iteration.
    velk_socket_buffer* get_next_outgoing_buffer() override {
        if (to_send == 0) {
            return nullptr;
        }
        velk_socket_buffer* buffer = velk_socket_buffer::get();
        int64_t count = to_send < velk_socket_buffer::max_payload ? to_send : velk_socket_buffer::max_payload;
        std::memcpy(buffer->data, pattern, static_cast<size_t>(count));
        buffer->length = static_cast<uint16_t>(count);
        to_send -= count;
        return buffer;
    }
    void read_connected() override {
        // The buffer is shared and the bytes are discarded. Only the count returned by read_fd_raw
        // is kept.
        static char buffer[262144];
        received += read_fd_raw(buffer, sizeof(buffer));
    }

    int64_t to_send = 0;
    int64_t received = 0;
    bool up = false;
    bool failed = false;
};

void bench_net_stack_tls_pump(benchmark::State& state) {
    // TLS, the server contexts, a reset main loop and the socket passes are all set up before any
    // socket is created.
    init_ssl();
    velk_ssl_server_startup(nullptr, nullptr);
    server_main_loop_reset_for_tests();
    velk_server_socket::install_main_loop_passes();
    server_main_startup();
    pump_socket* server = nullptr;
    // The factory stores each accepted socket in server, so the loop below can tell when the
    // accept has happened.
    auto* listener = new velk_server_socket_listener(true, [&server]() { return server = new pump_socket; });
    // Port 0 lets the system choose a free port. The client reads it back from listener->port.
    listener->listen_on("127.0.0.1", 0);
    auto* client = new pump_socket;
    client->start_connection("127.0.0.1", listener->port);
    // Runs main-loop passes until both ends report up. A client failure ends the wait.
    while (!(client->up && server != nullptr && server->up) && !client->failed) {
        server_main_loop_pass();
    }
    if (client->failed) {
        state.SkipWithError("connection failed");
        return;
    }
    int64_t passes = 0;
    // Counters are read after the handshake, so setup allocations are excluded.
    int64_t cxx_before = allocation_count();
    int64_t ssl_before = ssl_allocations.load();
    for (auto _ : state) {
        // received accumulates across iterations, so the target is relative to its current value.
        int64_t target = server->received + bytes_per_iteration;
        client->to_send = bytes_per_iteration;
        // A failure on either end stops the pump, so a dropped connection cannot loop forever.
        while (server->received < target && !server->failed && !client->failed) {
            server_main_loop_pass();
            ++passes;
        }
    }
    auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes_per_iteration);
    state.counters["KiB_per_pass"] =
        static_cast<double>(bytes_per_iteration) / 1024.0 * iterations / static_cast<double>(passes);
    state.counters["cxx_allocs_per_iter"] =
        static_cast<double>(allocation_count() - cxx_before) / iterations;
    state.counters["ssl_allocs_per_iter"] =
        static_cast<double>(ssl_allocations.load() - ssl_before) / iterations;
    // Destroys every registered socket and resets the loop, so later benchmarks start empty.
    velk_server_socket::destroy_all_for_tests();
    server_main_loop_reset_for_tests();
}
BENCHMARK(bench_net_stack_tls_pump)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both ends of a loopback TCP connection, non-blocking, with TLS objects from the same contexts.
struct openssl_pair {
    openssl_pair() {
        velk_network_socket listener;
        listener.create();
        platform_ipv4_address address;
        address.family = platform_af_inet;
        platform_inet_addr("127.0.0.1", &address.address_be);
        platform_socket_bind(listener.handle, address);
        platform_socket_listen(listener.handle, 1);
        // Reads back the address the listener actually got, including its port, and connects to
        // it.
        platform_socket_local_address(listener.handle, &address);
        client_net.create();
        client_net.connect(address);
        // The listener closes when the constructor ends. The accepted socket lives on in
        // server_net.
        server_net.adopt(platform_socket_accept(listener.handle, nullptr));
        client_net.set_nonblocking();
        server_net.set_nonblocking();
        client_net.set_nodelay();
        server_net.set_nodelay();
        client = SSL_new(velk_ssl_client_context());
        server = SSL_new(velk_ssl_server_context());
        SSL_set_fd(client, client_net.handle);
        SSL_set_fd(server, server_net.handle);
        SSL_set_connect_state(client);
        SSL_set_accept_state(server);
        bool client_done = false;
        bool server_done = false;
        // Steps both handshakes alternately on non-blocking sockets, for at most 100000 rounds. A
        // side that has returned 1 is not called again.
        for (int i = 0; i < 100000 && !(client_done && server_done); ++i) {
            client_done = client_done || SSL_do_handshake(client) == 1;
            server_done = server_done || SSL_do_handshake(server) == 1;
        }
        ok = client_done && server_done;
    }
    // The SSL objects are freed here, in the destructor body, before the member sockets are
    // destroyed.
    ~openssl_pair() {
        SSL_free(client);
        SSL_free(server);
    }
    velk_network_socket client_net;
    velk_network_socket server_net;
    SSL* client = nullptr;
    SSL* server = nullptr;
    bool ok = false;
};

void bench_openssl_pair_pump(benchmark::State& state) {
    init_ssl();
    velk_ssl_server_startup(nullptr, nullptr);
    openssl_pair pair;
    if (!pair.ok) {
        state.SkipWithError("handshake failed");
        return;
    }
    static char buffer[262144];
    int64_t cxx_before = allocation_count();
    int64_t ssl_before = ssl_allocations.load();
    for (auto _ : state) {
        int64_t sent = 0;
        int64_t received = 0;
        // Each round writes at most one payload, then reads from the server until SSL_read returns
        // no more data. A write that returns 0 or less adds nothing and is retried in the next
        // round.
        while (received < bytes_per_iteration) {
            if (sent < bytes_per_iteration) {
                int64_t left = bytes_per_iteration - sent;
                // Uses the same piece size the pump socket uses, so both benchmarks write equal
                // chunks.
                int count = left < velk_socket_buffer::max_payload ? static_cast<int>(left)
                                                                   : velk_socket_buffer::max_payload;
                int written = SSL_write(pair.client, pattern, count);
                sent += written > 0 ? written : 0;
            }
            int count = 0;
            while ((count = SSL_read(pair.server, buffer, sizeof(buffer))) > 0) {
                received += count;
            }
        }
    }
    auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes_per_iteration);
    // Counted over the timed loop only, as in the pump benchmark, so the per-iteration figures
    // compare directly.
    state.counters["cxx_allocs_per_iter"] =
        static_cast<double>(allocation_count() - cxx_before) / iterations;
    state.counters["ssl_allocs_per_iter"] =
        static_cast<double>(ssl_allocations.load() - ssl_before) / iterations;
}
BENCHMARK(bench_openssl_pair_pump)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
