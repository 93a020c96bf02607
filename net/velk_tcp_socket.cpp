/*
 * Drives one client connection through the states unconnected, TCP connecting, TLS connecting
 * (only with TLS enabled) and connected, on top of velk_network_socket with select for every wait.
 * start_nonblocking_connect opens a non-blocking socket, waits for the TCP connect within the
 * time-out and hands over to ssl_try_connect. That either runs the handshake under the remaining
 * time or takes one step and leaves the rest to poll_state. read and write wait for readiness,
 * then go through the SSL object or plain recv/send. Hard failures go through fail, which records
 * the code, drops to unconnected and closes the handle; the SSL object lives on until the next
 * connect, disable_ssl or the destructor.
 */
#include "net/velk_tcp_socket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "net/velk_ssl.h"
#include "platform/time.h"

namespace {

// Applied again to each SSL object, on top of the client context's own list.
constexpr const char* cipher_list = "HIGH:@STRENGTH:!aNULL";

void notify_tcp(const char* text, int flags = NOTIFY_SOFTFAIL) {
    library_code_notify(text, flags, MODULE_SOCKET);
}

bool is_unexpected_eof() {
    // Only peeks, so the error stays queued for the caller to clear; OpenSSL 3 reports a peer that
    // closes without a TLS close_notify this way.
    unsigned long error = ERR_peek_error();
    return ERR_GET_LIB(error) == ERR_LIB_SSL && ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

// Milliseconds left of a time-out started at `start` (negative time-outs stay negative: no limit).
int remaining_ms(int timeout_ms, uint32_t start) {
    if (timeout_ms < 0) {
        return -1;
    }
    // Unsigned subtraction stays right across a wrap of the tick counter. Example: time-out 5000,
    // start 1000, now 3500 gives 2500 left; at 7000 it gives 0, which makes the next wait return
    // at once.
    uint32_t spent = platform_tick_ms() - start;
    return spent >= static_cast<uint32_t>(timeout_ms) ? 0 : timeout_ms - static_cast<int>(spent);
}

}  // namespace

velk_tcp_socket::velk_tcp_socket() {
    velk_network_socket::check_socket_stack_startup();
}

velk_tcp_socket::~velk_tcp_socket() {
    if (net.is_open()) {
        notify_tcp("Error in ~velk_tcp_socket(), socket not closed.");
        net.close();
    }
    SSL_free(ssl);
}

void velk_tcp_socket::notify_library_error(int ssl_error) {
    char error[256];
    velk_ssl_error_string(error, sizeof(error));
    string_buffer line;
    line.appendf("%s - err code %d.", error, ssl_error);
    notify_tcp(line.c_str(), NOTIFY_INFO);
}

bool velk_tcp_socket::enable_ssl() {
    if (state != STATE_UNCONNECTED) {
        notify_tcp("Error in velk_tcp_socket::enable_ssl(), socket not in unconnected state.");
        return false;
    }
    if (ssl_enabled) {
        notify_tcp("Error in velk_server_socket_writeable::make_ssl_capable(), socket already SSL enabled.");
        return false;
    }
    // Only a flag: the SSL object is made by ssl_try_connect at the next connect.
    ssl_enabled = true;
    return true;
}

bool velk_tcp_socket::disable_ssl() {
    if (state != STATE_UNCONNECTED) {
        notify_tcp("Error in velk_tcp_socket::disable_ssl(), socket not in unconnected state.");
        return false;
    }
    ssl_enabled = false;
    SSL_free(ssl);
    ssl = nullptr;
    return true;
}

// error_field may be last_error itself: fail(&last_error, last_error) keeps the code a TLS step
// already stored while still closing the socket.
int velk_tcp_socket::fail(int32_t* error_field, int code) {
    *error_field = code;
    state = STATE_UNCONNECTED;
    net.close();
    return -1;
}

void velk_tcp_socket::close() {
    // The SSL object is kept; ssl_try_connect frees it before making the next one.
    state = STATE_UNCONNECTED;
    net.close();
}

int velk_tcp_socket::start_nonblocking_connect(const platform_ipv4_address& address, int port,
                                               int timeout_ms) {
    if (state == STATE_TCP_CONNECTING || state == STATE_TLS_CONNECTING) {
        last_error = NET_ERR_IN_PROGRESS;
        return -1;
    }
    if (state == STATE_CONNECTED) {
        last_error = NET_ERR_IS_CONNECTED;
        return -1;
    }
    if (net.is_open()) {
        notify_tcp("Error in velk_tcp_socket::start_nonblocking_connect(), socket not closed.");
        net.close();
    }
    if (!net.create()) {
        notify_tcp("Error in velk_tcp_socket::start_nonblocking_connect(), unable to create new socket?",
                   NOTIFY_HARDFAIL);
        last_error = NET_ERR_NO_DESCRIPTORS;
        return -1;
    }
    uint32_t start = platform_tick_ms();
    state = STATE_TCP_CONNECTING;
    addr = address;
    addr.family = platform_af_inet;
    addr.port_be = platform_htons(static_cast<uint16_t>(port));
    // Non-blocking before connect, so connect returns at once with an in-progress code and the
    // wait below is bounded by select.
    net.set_nonblocking();
    net.set_nodelay();
    int result = net.connect(addr);
    // An immediate connect takes one zero-wait handshake step; a 0 from it means poll_state must
    // finish the handshake.
    if (result == 0) {
        int tls = ssl_try_connect(false, 0);
        return tls < 0 ? fail(&last_error, last_error) : tls;
    }
    // Codes the socket layer calls retryable, and NET_ERR_ALREADY, mean the connect is still under
    // way; anything else fails now.
    if (!velk_network_socket::is_retryable(result) && result != NET_ERR_ALREADY) {
        return fail(&last_error, result);
    }
    platform_socket_set write_set;
    platform_socket_set exception_set;
    // A signal ends the wait early with the sets untouched; wait again for the time that is left.
    do {
        write_set.clear();
        exception_set.clear();
        write_set.add(net.handle);
        exception_set.add(net.handle);
        result =
            velk_network_socket::select(nullptr, &write_set, &exception_set, remaining_ms(timeout_ms, start));
    } while (result == NET_ERR_INTERRUPTED);
    if (result < 0 && !velk_network_socket::is_retryable(result)) {
        return fail(&last_error, result);
    }
    // No ready handle means the time limit ran out.
    if (result == 0) {
        return fail(&last_error, NET_ERR_TIMEOUT);
    }
    // A refused connect shows in the exception set on some platforms and as a pending error of a
    // writable socket on others; both are the same failure.
    if (exception_set.count > 0 || platform_socket_take_error(net.handle) != 0) {
        return fail(&last_error, NET_ERR_CONNECTION_RESET);
    }
    // The handshake gets only what is left of the same time-out, so TCP and TLS together stay
    // within timeout_ms.
    int tls = ssl_try_connect(true, remaining_ms(timeout_ms, start));
    return tls < 0 ? fail(&last_error, last_error) : tls;
}

int velk_tcp_socket::ssl_try_connect(bool waiting, int timeout_ms) {
    // Without TLS the TCP connect alone completes the connection.
    if (!ssl_enabled) {
        state = STATE_CONNECTED;
        return 1;
    }
    if (state != STATE_TCP_CONNECTING) {
        notify_tcp("Error in velk_tcp_socket::ssl_try_connect(), socket not in connecting state.");
        last_error = NET_ERR_CONNECTION_RESET;
        return -1;
    }
    // Drops the SSL object of an earlier connection; SSL_free accepts null.
    SSL_free(ssl);
    // Null when init_ssl has not made the client context.
    ssl = SSL_new(velk_ssl_client_context());
    if (ssl == nullptr) {
        notify_tcp(
            "Unable to allocate SSL struct in velk_tcp_socket::ssl_try_connect(), did you run "
            "velk_ssl_network_startup()?");
        notify_library_error(0);
        last_error = NET_ERR_CONNECTION_RESET;
        return -1;
    }
    if (SSL_set_cipher_list(ssl, cipher_list) != 1) {
        notify_tcp("Error in velk_tcp_socket::ssl_try_connect(), unable to set cipher list?");
        last_error = NET_ERR_CONNECTION_RESET;
        return -1;
    }
    if (SSL_set_fd(ssl, net.handle) != 1) {
        notify_tcp("Error in velk_tcp_socket::ssl_try_connect(), set_fd failed?");
        last_error = NET_ERR_CONNECTION_RESET;
        return -1;
    }
    // Marks this side as the client, so SSL_connect starts the handshake.
    SSL_set_connect_state(ssl);
    state = STATE_TLS_CONNECTING;
    // One step only: 1 done, 0 the handshake needs more I/O (poll_state carries on), -1 failed.
    if (!waiting) {
        return ssl_retry_connect();
    }
    // The handshake runs to its end within the call, but never past the caller's time limit: each
    // step waits for the handle in the direction TLS asks for.
    uint32_t start = platform_tick_ms();
    for (;;) {
        int result = ssl_retry_connect();
        if (result != 0) {
            return result;
        }
        // A negative time-out stays -1 here, so only a real limit ends the loop with
        // NET_ERR_TIMEOUT. A select that times out returns 0, the loop runs another step, and the
        // next pass finds 0 ms left.
        int wait = remaining_ms(timeout_ms, start);
        if (wait == 0) {
            last_error = NET_ERR_TIMEOUT;
            return -1;
        }
        platform_socket_set read_set;
        platform_socket_set write_set;
        (SSL_want_write(ssl) ? write_set : read_set).add(net.handle);
        int ready = velk_network_socket::select(&read_set, &write_set, nullptr, wait);
        // Retryable select errors just run another handshake step.
        if (ready < 0 && !velk_network_socket::is_retryable(ready)) {
            last_error = ready;
            return -1;
        }
    }
}

int velk_tcp_socket::ssl_retry_connect() {
    if (ssl == nullptr) {
        notify_tcp("Error in velk_tcp_socket::ssl_retry_connect(), NULL ssl context?");
        last_error = NET_ERR_CONNECTION_RESET;
        return -1;
    }
    // The error queue must be empty before the call so SSL_get_error judges only this SSL_connect.
    ERR_clear_error();
    int result = SSL_connect(ssl);
    if (result == 1) {
        state = STATE_CONNECTED;
        return 1;
    }
    int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        return 0;
    }
    if (error == SSL_ERROR_ZERO_RETURN) {
        notify_tcp("Controlled ssl close in velk_tcp_socket::ssl_retry_connect(), bailing.", NOTIFY_PWARN);
    } else if (result == 0) {
        notify_tcp(
            "Warning in velk_tcp_socket::ssl_retry_connect(), SSL connect failed due to protocol issue.",
            NOTIFY_PWARN);
    } else {
        notify_tcp("SSL connect failed in velk_tcp_socket::ssl_retry_connect().", NOTIFY_PWARN);
        notify_library_error(error);
    }
    ERR_clear_error();
    // The state is left as it is; callers pass this code to fail, which closes the socket.
    last_error = NET_ERR_CONNECTION_RESET;
    return -1;
}

int32_t velk_tcp_socket::poll_state() {
    if (state == STATE_TCP_CONNECTING) {
        platform_socket_set write_set;
        platform_socket_set exception_set;
        write_set.add(net.handle);
        exception_set.add(net.handle);
        // A zero wait only checks; with nothing ready, or a select error, the state stays TCP
        // connecting.
        int ready = velk_network_socket::select(nullptr, &write_set, &exception_set, 0);
        if (ready > 0) {
            if (exception_set.count > 0 || platform_socket_take_error(net.handle) != 0) {
                fail(&last_error, NET_ERR_CONNECTION_RESET);
            } else if (ssl_try_connect(false, 0) < 0) {
                fail(&last_error, last_error);
            }
        }
    } else if (state == STATE_TLS_CONNECTING) {
        if (ssl_retry_connect() < 0) {
            fail(&last_error, last_error);
        }
    }
    return state;
}

int velk_tcp_socket::nonblocking_read(char* buffer, int size) {
    if (ssl == nullptr || !ssl_enabled) {
        // recv returning 0 is the peer's orderly close, recorded as read_error 0.
        int count = net.recv(buffer, size);
        if (count > 0) {
            return count;
        }
        if (count == 0) {
            return fail(&read_error, 0);  // clean close
        }
        // Retryable errors mean no data yet and read as 0 bytes; others close the socket.
        return velk_network_socket::is_retryable(count) ? 0 : fail(&read_error, count);
    }
    ERR_clear_error();
    // Both queues are cleared because an SSL_ERROR_SYSCALL is judged below by the platform's last
    // error, where NET_ERR_NO_ERROR means the peer just closed.
    platform_net_clear_error();
    int count = SSL_read(ssl, buffer, size);
    if (count > 0) {
        return count;
    }
    int error = SSL_get_error(ssl, count);
    // SSL_read may need to write (a TLS key update, say) as well as read; either way nothing is
    // available yet.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        return 0;
    }
    // Three endings count as a clean close: the peer's close_notify, an EOF without it, and a
    // system-call error with no OS error behind it.
    bool clean = error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SSL && is_unexpected_eof()) ||
                 (error == SSL_ERROR_SYSCALL && platform_net_last_error() == NET_ERR_NO_ERROR);
    if (clean) {
        ERR_clear_error();
        return fail(&read_error, 0);
    }
    notify_tcp("Unexpected ssl close in velk_tcp_socket::nonblocking_read().", NOTIFY_INFO);
    notify_library_error(error);
    return fail(&read_error, NET_ERR_CONNECTION_RESET);
}

int velk_tcp_socket::read(char* buffer, int size, int timeout_ms) {
    // read reports into read_error and write into last_error; a failure on either side leaves the
    // state unconnected, so both then refuse with NOT_CONNECTED.
    if (state != STATE_CONNECTED) {
        read_error = NET_ERR_NOT_CONNECTED;
        return -1;
    }
    // No buffer or a non-positive size returns 0 without touching the socket.
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Bytes already decrypted inside the SSL object do not make the handle readable, so select
    // could wait out the whole time-out with data at hand; they are read first.
    if (ssl != nullptr && ssl_enabled && SSL_pending(ssl) > 0) {
        return nonblocking_read(buffer, size);
    }
    platform_socket_set read_set;
    platform_socket_set exception_set;
    read_set.add(net.handle);
    exception_set.add(net.handle);
    int ready = velk_network_socket::select(&read_set, nullptr, &exception_set, timeout_ms);
    if (ready < 0) {
        return velk_network_socket::is_retryable(ready) ? 0 : fail(&read_error, ready);
    }
    if (ready == 0) {
        return 0;
    }
    // An exceptional condition on the handle is treated as a reset connection.
    if (exception_set.count > 0) {
        return fail(&read_error, NET_ERR_CONNECTION_RESET);
    }
    return nonblocking_read(buffer, size);
}

int velk_tcp_socket::write(const char* data, int size, int timeout_ms) {
    if (state != STATE_CONNECTED) {
        last_error = NET_ERR_NOT_CONNECTED;
        return -1;
    }
    if (data == nullptr || size <= 0) {
        return 0;
    }
    platform_socket_set write_set;
    platform_socket_set exception_set;
    write_set.add(net.handle);
    exception_set.add(net.handle);
    int ready = velk_network_socket::select(nullptr, &write_set, &exception_set, timeout_ms);
    if (ready < 0) {
        return velk_network_socket::is_retryable(ready) ? 0 : fail(&last_error, ready);
    }
    if (ready == 0) {
        return 0;
    }
    if (exception_set.count > 0) {
        return fail(&last_error, NET_ERR_CONNECTION_RESET);
    }
    if (ssl == nullptr || !ssl_enabled) {
        int count = net.send(data, size);
        if (count >= 0) {
            return count;
        }
        return velk_network_socket::is_retryable(count) ? 0 : fail(&last_error, count);
    }
    ERR_clear_error();
    // Without partial-write mode SSL_write returns the full size or nothing. After a 0 here the
    // caller must offer the same bytes again; SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER on the client
    // context lets them sit at a new address.
    int count = SSL_write(ssl, data, size);
    if (count > 0) {
        return count;
    }
    int error = SSL_get_error(ssl, count);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        return 0;
    }
    ERR_clear_error();
    // The peer's close_notify ends with last_error 0, as a clean close does on the read side.
    if (error == SSL_ERROR_ZERO_RETURN) {
        notify_tcp("Clean SSL shutdown in velk_tcp_socket::nonblocking_write().", NOTIFY_INFO);
        return fail(&last_error, 0);
    }
    notify_tcp("Unexpected ssl close in velk_tcp_socket::nonblocking_write().", NOTIFY_INFO);
    return fail(&last_error, NET_ERR_CONNECTION_RESET);
}
