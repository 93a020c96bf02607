// End to end: 100 MB of 4 KiB "text_block" packets from a server RPC socket to a client RPC
// socket over loopback TLS through both full stacks (main-loop passes back to back), beside a plain
// OpenSSL client and server pumping the same number of bytes over loopback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/testing/allocation_counter.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "net/velk_server_socket.h"
#include "net/velk_ssl.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_rpc_listener.h"
#include "velk_rpc/velk_server_rpc_socket.h"

namespace {

using text_block = velk_client_rpc::text_block;
constexpr int packet_size = 4096;
// 100 MB unless QV_BENCH_MB says otherwise (quick runs).
const int64_t packet_count =
    (getenv("QV_BENCH_MB") ? atoll(getenv("QV_BENCH_MB")) : 100) * 1000 * 1000 / packet_size;
// With the default 100 MB, packet_count is 100,000,000 / 4096 = 24414 (truncated), so
// total_payload is 99,999,744 bytes.
const int64_t total_payload = packet_count * packet_size;

std::string key_file(const char* name) {
    return std::string(QV_KEYS_DIR) + "/" + name;
}

// Aborts if the key file cannot be read or its text does not import as a private key.
std::unique_ptr<vrk> load_private(const char* name) {
    std::string text;
    auto key = std::make_unique<vrk>();
    if (!velk_read_key_text_file(key_file(name).c_str(), &text) || !key->ivkt(text.c_str()))
        abort();
    return key;
}

void rpc_end_to_end(benchmark::State& state) {
    // Setting QV_BENCH_LOG raises the log level to 2 and turns on the progress lines printed in
    // the send loop.
    log_level = getenv("QV_BENCH_LOG") ? 2 : 0;
    velk_server_socket::install_main_loop_passes();
    if (!velk_ssl_network_startup() ||
        !velk_ssl_server_startup(key_file("dev_tls_cert.pem").c_str(), key_file("dev_tls_key.pem").c_str())) {
        state.SkipWithError("TLS start-up failed");
        return;
    }
    // Static, so the server key is loaded on the first run of the benchmark and reused after that.
    static std::unique_ptr<vrk> server_key = load_private("dev_server.key");
    int64_t framed_bytes = 0;
    long allocations = 0;
    int64_t packets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        velk_server_rpc_socket* server = nullptr;
        // Port 0 leaves the choice of port to the system; the accept callback records the
        // server-side socket so the loop below can drive it.
        auto* listener = velk_rpc_listen("127.0.0.1", 0, server_key.get(), [&](velk_server_rpc_socket* s) {
            server = s;
            s->set_status_callback([](auto*, auto, auto) {});
        });
        int64_t received = 0;
        auto* client =
            new velk_server_rpc_socket(0, velk_own_key(), velk_rpc_channel_base::role_client, nullptr);
        client->set_status_callback([](auto*, auto, auto) {});
        client->register_packet_handler(new velk_rpc_packet_callback_handler<text_block>(
            "text_block",
            [&](auto*, auto&, text_block& m) { received += static_cast<int64_t>(m.text().size()); }));
        client->start_connection("127.0.0.1", listener->port);
        // Runs main-loop passes until both ends are authenticated, giving up after 5000 passes;
        // the check after the loop decides whether that worked.
        for (int i = 0; i < 5000 && !(server && server->is_authenticated() && client->is_authenticated());
             i++) {
            server_main_loop_pass();
        }
        if (!server || !client->is_authenticated()) {
            state.SkipWithError("no authenticated connection");
            return;
        }
        text_block message;
        message.set_text(std::string(packet_size, 't'));
        // The written-bytes total is global, so each iteration's framed bytes are taken as the
        // difference from this snapshot.
        const uint64_t written_before = velk_server_socket_writeable::total_bytes_written();
        state.ResumeTiming();

        int64_t sent = 0;
        bool counting = false;
        int64_t passes = 0;
        // Stops once all payload has arrived, or early if the client loses authentication or gets
        // a close time; the check after the loop tells these cases apart.
        while (received < total_payload && client->is_authenticated() && !client->close_time) {
            passes++;
            // Keep a few megabytes in flight, as a busy server would.
            while (sent < packet_count && server->interface().has_outgoing() == false &&
                   server->channel().base().framer().line_framer().tx_pending() < (4u << 20)) {
                // Queues at most 64 packets per pass, and only when the interface queue is empty
                // and under 4u << 20 = 4,194,304 bytes are pending in the line framer; the break
                // makes the enclosing while act as an if.
                for (int i = 0; i < 64 && sent < packet_count; i++, sent++)
                    server->send_packet("text_block", message);
                break;
            }
            // One pass moves data for both sockets, so sending and receiving interleave in this
            // single thread.
            server_main_loop_pass();
            if (getenv("QV_BENCH_LOG") && passes % 20000 == 0) {
                fprintf(stderr, "pass %lld sent %lld received %lld pending %u iface %d\n", (long long)passes,
                        (long long)sent, (long long)received,
                        server->channel().base().framer().line_framer().tx_pending(),
                        (int)server->interface().has_outgoing());
            }
            // Counting starts once more than a tenth has arrived, e.g. at 10,002,432 received
            // bytes (2442 packets), so packets becomes (99,999,744 − 10,002,432) / 4096 = 21972,
            // the packets still to come.
            if (!counting && received > total_payload / 10) {
                counting = true;  // steady state from here on
                // packets is overwritten on each iteration rather than summed, and
                // allocs_per_packet divides by packets × iterations.
                packets = (total_payload - received) / packet_size;
                allocation_counting(true);
            }
        }
        allocation_counting(false);
        allocations += allocation_count();
        if (received < total_payload) {
            state.SkipWithError("connection ended early");
            return;
        }
        // passes is overwritten each iteration, so the counter reports the last iteration's pass
        // count.
        state.counters["passes"] = static_cast<double>(passes);

        state.PauseTiming();
        // Framed bytes, payload plus framing, feed SetBytesProcessed, so its rate is comparable
        // with plain_openssl's byte total.
        framed_bytes +=
            static_cast<int64_t>(velk_server_socket_writeable::total_bytes_written() - written_before);
        // Sockets are torn down outside the timed region so the next iteration starts from a fresh
        // listener.
        velk_server_socket::destroy_all_for_tests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(framed_bytes);
    state.SetItemsProcessed(state.iterations() * packet_count);
    state.counters["allocs_per_packet"] =
        static_cast<double>(allocations) / static_cast<double>(packets * state.iterations());
}

int listen_loopback(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 1) != 0)
        return -1;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

// Non-blocking lets the handshake, write and read loops below return instead of waiting;
// TCP_NODELAY turns off Nagle's delay for small writes.
void nonblocking_nodelay(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

void plain_openssl(benchmark::State& state) {
    SSL_CTX* server_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX* client_ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_cipher_list(server_ctx, "HIGH:@STRENGTH:!aNULL");
    SSL_CTX_set_cipher_list(client_ctx, "HIGH:@STRENGTH:!aNULL");
    if (SSL_CTX_use_certificate_file(server_ctx, key_file("dev_tls_cert.pem").c_str(), SSL_FILETYPE_PEM) !=
            1 ||
        SSL_CTX_use_PrivateKey_file(server_ctx, key_file("dev_tls_key.pem").c_str(), SSL_FILETYPE_PEM) != 1) {
        state.SkipWithError("certificate");
        return;
    }
    // The same number of bytes as the RPC stream carries: payload plus the framing of 4 KiB packets.
    const int64_t total = total_payload + packet_count * 70;
    // With the default packet_count the total is 99,999,744 + 24414 × 70 = 101,708,724 bytes; each
    // write is at most 31996 bytes and each read at most 262144.
    std::vector<char> chunk(31996, 'p');
    std::vector<char> input(262144);
    for (auto _ : state) {
        state.PauseTiming();
        int port = 0;
        const int listener = listen_loopback(&port);
        const int client_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        // The connect completes before accept is called because the listening socket's backlog
        // holds the connection.
        connect(client_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        const int server_fd = accept(listener, nullptr, nullptr);
        nonblocking_nodelay(client_fd);
        nonblocking_nodelay(server_fd);
        SSL* server = SSL_new(server_ctx);
        SSL* client = SSL_new(client_ctx);
        SSL_set_fd(server, server_fd);
        SSL_set_fd(client, client_fd);
        SSL_set_accept_state(server);
        SSL_set_connect_state(client);
        // Alternates client and server handshake steps on the non-blocking sockets, giving up
        // after 1000 rounds.
        for (int i = 0; i < 1000 && !(SSL_is_init_finished(server) && SSL_is_init_finished(client)); i++) {
            SSL_do_handshake(client);
            SSL_do_handshake(server);
        }
        state.ResumeTiming();
        int64_t sent = 0;
        int64_t received = 0;
        // Writes until SSL_write stops accepting (socket buffers full), then reads everything
        // available, repeating until the client has the whole total.
        while (received < total) {
            while (sent < total) {
                const int n = SSL_write(server, chunk.data(),
                                        static_cast<int>(std::min<int64_t>(chunk.size(), total - sent)));
                if (n <= 0)
                    break;
                sent += n;
            }
            int n;
            while ((n = SSL_read(client, input.data(), static_cast<int>(input.size()))) > 0) received += n;
        }
        state.PauseTiming();
        SSL_free(server);
        SSL_free(client);
        close(server_fd);
        close(client_fd);
        close(listener);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * total);
    SSL_CTX_free(server_ctx);
    SSL_CTX_free(client_ctx);
}

}  // namespace

BENCHMARK(rpc_end_to_end)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_openssl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
