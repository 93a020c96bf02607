// velk_tcp_socket, the waiting client socket of the HTTP downloader, against loopback peers.

#include "net/velk_tcp_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "foundation/log_capture.h"
#include "net/velk_ssl.h"
#include "tests/net/net_test_support.h"

namespace {

// port_be is not set here; start_nonblocking_connect takes the port separately, and the fillers
// set port_be themselves.
platform_ipv4_address loopback() {
    platform_ipv4_address address;
    address.family = platform_af_inet;
    platform_inet_addr("127.0.0.1", &address.address_be);
    return address;
}

// One TLS connection served on a thread: echoes each read; a read ending in '!' is echoed and
// then the server closes with a TLS close notification.
class tls_echo_server {
  public:
    // The serving thread starts in the constructor and the destructor joins it; that thread first
    // needs a connection to accept, so each test that makes a server connects to it.
    tls_echo_server() {
        thread_ = std::thread([this] {
            platform_socket handle = listener.accept_one();
            SSL* ssl = SSL_new(velk_ssl_server_context());
            SSL_set_fd(ssl, handle);
            if (SSL_accept(ssl) == 1) {
                char buffer[4096];
                int count = 0;
                while ((count = SSL_read(ssl, buffer, sizeof(buffer))) > 0) {
                    SSL_write(ssl, buffer, count);
                    // Only the last byte of each read is checked, so "done!" must arrive whole in
                    // a single read.
                    if (buffer[count - 1] == '!') {
                        // The close notification sent here is what the client's read later reports
                        // as -1 with read error 0.
                        SSL_shutdown(ssl);
                        break;
                    }
                }
            }
            SSL_free(ssl);
            platform_socket_close(handle);
        });
    }
    ~tls_echo_server() { thread_.join(); }

    // Public so tests can connect to its port.
    raw_listener listener;

  private:
    std::thread thread_;
};

class tcp_socket_test : public ::testing::Test {
  protected:
    // Server start-up with null paths sets up the server context the echo server's SSL_new uses.
    void SetUp() override {
        ASSERT_EQ(1, init_ssl());
        ASSERT_TRUE(velk_ssl_server_startup(nullptr, nullptr));
    }

    // Reads until `size` bytes came or the socket reports an end. A read may answer 0 early when
    // TLS took only protocol records (session tickets), so a few empty answers are allowed.
    static std::string read_text(velk_tcp_socket& socket, size_t size) {
        std::string out;
        char buffer[1024];
        // Zero-byte answers are counted, and 20 of them end the loop, as does any negative answer.
        for (int empty = 0; out.size() < size && empty < 20;) {
            int count = socket.read(buffer, sizeof(buffer), 2000);
            if (count < 0) {
                break;
            }
            empty += count == 0 ? 1 : 0;
            out.append(buffer, static_cast<size_t>(count));
        }
        return out;
    }
};

TEST_F(tcp_socket_test, ConnectToAPortNobodyListensOnFails) {
    velk_tcp_socket socket;
    EXPECT_EQ(-1, socket.start_nonblocking_connect(loopback(), unused_loopback_port(), 2000));
    // Refused while waiting (reported as a reset, as the exception set did) or refused at once.
    EXPECT_TRUE(socket.get_last_error() == -21 || socket.get_last_error() == -40) << socket.get_last_error();
    // A failed connect leaves the socket unconnected with its handle closed.
    EXPECT_EQ(velk_tcp_socket::STATE_UNCONNECTED, socket.get_state());
    EXPECT_EQ(platform_socket_invalid, socket.handle());
}

TEST_F(tcp_socket_test, ConnectThatGetsNoAnswerInTimeFailsWithTimeout) {
    raw_listener full(0);
    std::vector<platform_socket> fillers;
    for (int i = 0; i < 4; ++i) {
        platform_socket filler = platform_socket_create_tcp();
        platform_socket_set_nonblocking(filler, true);
        platform_ipv4_address address = loopback();
        address.port_be = platform_htons(static_cast<uint16_t>(full.port));
        platform_socket_connect(filler, address);
        fillers.push_back(filler);
    }
    velk_tcp_socket socket;
    // A wait of 0 gives the pending connect no time to complete, so it fails with -41.
    EXPECT_EQ(-1, socket.start_nonblocking_connect(loopback(), full.port, 0));
    EXPECT_EQ(-41, socket.get_last_error());
    EXPECT_EQ(velk_tcp_socket::STATE_UNCONNECTED, socket.get_state());
    for (platform_socket filler : fillers) {
        platform_socket_close(filler);
    }
}

TEST_F(tcp_socket_test, SignalDuringTheConnectWaitDoesNotEndIt) {
    raw_listener full(0);
    std::vector<platform_socket> fillers;
    for (int i = 0; i < 4; ++i) {
        platform_socket filler = platform_socket_create_tcp();
        platform_socket_set_nonblocking(filler, true);
        platform_ipv4_address address = loopback();
        address.port_be = platform_htons(static_cast<uint16_t>(full.port));
        platform_socket_connect(filler, address);
        fillers.push_back(filler);
    }
    // A handler without SA_RESTART, so the signal interrupts the wait.
    struct sigaction action {};
    struct sigaction saved {};
    // The empty lambda converts to a plain function pointer, and sa_flags stays zero, so
    // SA_RESTART is not set.
    action.sa_handler = [](int) {};
    sigaction(SIGUSR2, &action, &saved);
    // pthread_kill aims at this thread, so the signal lands in the waiting call and not in another
    // thread.
    const pthread_t waiting = pthread_self();
    std::thread signaller([waiting] {
        // 100 ms is well inside the 500 ms connect wait.
        usleep(100000);
        pthread_kill(waiting, SIGUSR2);
    });
    velk_tcp_socket socket;
    // The signal comes at about 100 ms, yet the call still ends with a time-out rather than a
    // reset.
    EXPECT_EQ(-1, socket.start_nonblocking_connect(loopback(), full.port, 500));
    signaller.join();
    // Restores the saved handler so later tests see the old SIGUSR2 behaviour.
    sigaction(SIGUSR2, &saved, nullptr);
    EXPECT_EQ(NET_ERR_TIMEOUT, socket.get_last_error()) << "not a reset";
    for (platform_socket filler : fillers) {
        platform_socket_close(filler);
    }
}

TEST_F(tcp_socket_test, PlainRoundTripThenCleanCloseByThePeer) {
    raw_listener listener;
    velk_tcp_socket socket;
    ASSERT_EQ(1, socket.start_nonblocking_connect(loopback(), listener.port, 2000));
    // poll_state also reports STATE_CONNECTED right after a successful start.
    EXPECT_EQ(velk_tcp_socket::STATE_CONNECTED, socket.poll_state());
    platform_socket peer = listener.accept_one();
    EXPECT_EQ(5, socket.write("hello", 5, 2000));
    EXPECT_EQ("hello", raw_receive(peer, 5));
    char buffer[16];
    // A read with a wait of 0 and nothing pending answers 0, not -1.
    EXPECT_EQ(0, socket.read(buffer, sizeof(buffer), 0));  // nothing yet
    ASSERT_TRUE(raw_send_all(peer, "world"));
    EXPECT_EQ("world", read_text(socket, 5));
    platform_socket_close(peer);
    // After the peer closes, -1 with read error 0 marks an orderly end, and the socket goes back
    // to unconnected.
    EXPECT_EQ(-1, socket.read(buffer, sizeof(buffer), 2000));
    EXPECT_EQ(0, socket.get_read_error());
    EXPECT_EQ(velk_tcp_socket::STATE_UNCONNECTED, socket.get_state());
    // A further read on the unconnected socket answers -1 with read error -44, the same code an
    // unconnected write gives.
    EXPECT_EQ(-1, socket.read(buffer, sizeof(buffer), 0));
    EXPECT_EQ(-44, socket.get_read_error());
}

TEST_F(tcp_socket_test, TlsHandshakeCompletesWithinTheCallAndLeavesTheHandleNonBlocking) {
    tls_echo_server server;
    velk_tcp_socket socket;
    ASSERT_TRUE(socket.enable_ssl());
    // The call answers 1 only after the TLS handshake has finished.
    ASSERT_EQ(1, socket.start_nonblocking_connect(loopback(), server.listener.port, 5000));
    EXPECT_EQ(velk_tcp_socket::STATE_CONNECTED, socket.get_state());
    EXPECT_NE(0, fcntl(socket.handle(), F_GETFL) & O_NONBLOCK);
    // "ping." ends in '.', so the server echoes it and keeps reading.
    EXPECT_EQ(5, socket.write("ping.", 5, 2000));
    EXPECT_EQ("ping.", read_text(socket, 5));
    EXPECT_EQ(5, socket.write("done!", 5, 2000));
    EXPECT_EQ("done!", read_text(socket, 5));
    char buffer[16];
    EXPECT_EQ(-1, socket.read(buffer, sizeof(buffer), 2000));  // the close notification
    EXPECT_EQ(0, socket.get_read_error());
}

TEST_F(tcp_socket_test, StateRulesAreEnforced) {
    log_capture log;
    velk_tcp_socket socket;
    char buffer[4];
    EXPECT_EQ(-1, socket.write("x", 1, 0));
    EXPECT_EQ(-44, socket.get_last_error());
    EXPECT_TRUE(socket.enable_ssl());
    // A second enable_ssl is refused and logged; disable_ssl then turns TLS off again.
    EXPECT_FALSE(socket.enable_ssl());
    EXPECT_TRUE(log.contains(
        "Error in velk_server_socket_writeable::make_ssl_capable(), socket already SSL enabled."));
    EXPECT_TRUE(socket.disable_ssl());
    EXPECT_FALSE(socket.is_ssl_enabled());

    raw_listener listener;
    ASSERT_EQ(1, socket.start_nonblocking_connect(loopback(), listener.port, 2000));
    // A second connect on a connected socket fails with -43.
    EXPECT_EQ(-1, socket.start_nonblocking_connect(loopback(), listener.port, 2000));
    EXPECT_EQ(-43, socket.get_last_error());
    EXPECT_FALSE(socket.enable_ssl());
    EXPECT_TRUE(log.contains("Error in velk_tcp_socket::enable_ssl(), socket not in unconnected state."));
    // A null buffer or a size of 0 reads nothing and answers 0.
    EXPECT_EQ(0, socket.read(nullptr, 4, 0));
    EXPECT_EQ(0, socket.read(buffer, 0, 0));
    // close returns the socket to unconnected, so its destructor has nothing to report.
    socket.close();
    EXPECT_EQ(velk_tcp_socket::STATE_UNCONNECTED, socket.get_state());
}

TEST_F(tcp_socket_test, DestroyingAnOpenSocketIsReported) {
    log_capture log;
    raw_listener listener;
    {
        velk_tcp_socket socket;
        ASSERT_EQ(1, socket.start_nonblocking_connect(loopback(), listener.port, 2000));
    }
    // Leaving the scope without close makes the destructor log a soft failure.
    EXPECT_TRUE(log.contains("velk_socket.softfail Error in ~velk_tcp_socket(), socket not closed."));
}

}  // namespace
