// Connection socket: connecting and accepting, the TLS handshakes, the output drain and closing.
// The read path is in velk_server_socket_writeable_read.cpp.

#include "net/velk_server_socket_writeable.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>

#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "net/velk_socket_buffer.h"
#include "net/velk_ssl.h"

namespace {

// connect_deadline is set to this many seconds after start_connection, and continue_connect gives
// up once the clock reaches it. For example, starting at second 100 makes the deadline 110, and
// any check at 110 or later reports "connection start timed out".
constexpr int connect_timeout_seconds = 10;
// do_delayed_close sets close_time no later than now plus this, so a delayed close gives the
// output at most 10 seconds to drain before the socket is due to close anyway.
constexpr int delayed_close_seconds = 10;
// Applied only on the connecting side, in start_ssl_connect; accepted connections keep whatever
// the server context provides.
constexpr const char* cipher_list = "HIGH:@STRENGTH:!aNULL";

// Shared by every connection socket in the process; count_written adds to them next to each
// socket's own totals, and the static accessors read them.
uint64_t buffers_written_total = 0;
uint64_t bytes_written_total = 0;

void notify_socket(const char* text, int flags = NOTIFY_SOFTFAIL) {
    library_code_notify(text, flags, MODULE_SERVER_SOCKET);
}

// A non-blocking connect that is polled again after finishing reports already-connected rather
// than 0, so both codes mean the TCP stream is up.
bool connect_is_done(int code) {
    return code == 0 || code == NET_ERR_IS_CONNECTED;
}

// Still in progress: a retryable code or already-in-progress. Any other code is a failure of the
// connect.
bool connect_is_pending(int code) {
    return velk_network_socket::is_retryable(code) || code == NET_ERR_ALREADY;
}

// A close time of 0 means "open", so a clock that reads 0 still closes at second 1.
uint64_t close_time_at(uint64_t seconds) {
    // For example, a clock of 0 gives 1 and a clock of 57 gives 57.
    return seconds == 0 ? 1 : seconds;
}

}  // namespace

uint64_t velk_server_socket_writeable::total_buffers_written() {
    return buffers_written_total;
}
uint64_t velk_server_socket_writeable::total_bytes_written() {
    return bytes_written_total;
}

// The port is recorded for log lines. With ssl_capable, make_ssl_capable also sets tls_required,
// so a connect later insists on TLS.
velk_server_socket_writeable::velk_server_socket_writeable(int port_number, bool ssl_capable)
    : velk_server_socket(VELK_SOCKET_WRITEABLE) {
    port = port_number;
    if (ssl_capable) {
        make_ssl_capable();
    }
}

velk_server_socket_writeable::~velk_server_socket_writeable() {
    // Only the held-back chain is owned here; buffers that were written in full are released in
    // write_ready as they complete.
    velk_socket_buffer::release_chain(requeued);
    requeued = nullptr;
}

// Two log lines: the caller's text first, then the OpenSSL error string with the peer address, the
// port and the given SSL error code.
void velk_server_socket_writeable::notify_ssl_error(const char* text, int flags, int ssl_error) {
    library_code_notify(text, flags, MODULE_SSL);
    char error[256];
    velk_ssl_error_string(error, sizeof(error));
    string_buffer line;
    line.appendf("%s - from ip '%s', accept port %d, err code %d.", error, peer_ip, port, ssl_error);
    library_code_notify(line.c_str(), flags, MODULE_SSL);
}

void velk_server_socket_writeable::make_ssl_capable() {
    // Set before the allocation, so even when SSL_new fails the connect still routes to
    // start_ssl_connect, which then fails with "no ssl context?" instead of connecting in the
    // clear.
    tls_required = true;
    // A second call keeps the existing TLS object and only logs.
    if (ssl != nullptr) {
        notify_socket(
            "Error in velk_server_socket_writeable::make_ssl_capable(), socket already SSL enabled.");
        return;
    }
    ssl = SSL_new(velk_ssl_client_context());
    if (ssl == nullptr) {
        notify_ssl_error("Unable to allocate SSL struct in velk_server_socket_writeable::make_ssl_capable()!",
                         NOTIFY_SOFTFAIL, 0);
    }
}

// Accepting-side hook; subclasses override it to learn the connection is up.
void velk_server_socket_writeable::report_connection_accepted() {}

void velk_server_socket_writeable::start_connection_success() {
    // The base handlers only log; a subclass used on the connecting side overrides both.
    notify_socket("Error in velk_server_socket_writeable::start_connection_success(), no handler defined.");
}

void velk_server_socket_writeable::start_connection_failed(const char* reason) {
    notify_socket("Error in velk_server_socket_writeable::start_connection_failed(), no handler defined.");
}

bool velk_server_socket_writeable::get_latency(int32_t* observed, int32_t* observed_average, int32_t* peer,
                                               int32_t* peer_average) {
    // Each non-null pointer gets 0; null ones are skipped, so callers may ask for only some
    // values.
    for (int32_t* out : {observed, observed_average, peer, peer_average}) {
        if (out != nullptr) {
            *out = 0;
        }
    }
    return false;
}

// ---------------------------------------------------------------- connecting side

int velk_server_socket_writeable::start_connection(const char* ip_text, int port_number) {
    // Reset first, so every early return below leaves the socket idle.
    state = STATE_IDLE;
    // Port 0 and negative ports are refused before any socket is touched.
    if (port_number <= 0) {
        notify_socket("Invalid port number passed in to start_connection()");
        return 0;
    }
    uint32_t address_be = 0;
    // The address is parsed before the old handle is closed, so bad text leaves any existing
    // handle open.
    if (!platform_inet_addr(ip_text, &address_be)) {
        notify_socket("Error in velk_server_socket_writeable::start_connection(), bad address text.");
        return 0;
    }
    // Any earlier handle is closed, which lets the same object connect again.
    net.close();
    if (!net.create()) {
        notify_socket("Error allocating socket in start_connection()", NOTIFY_HARDFAIL);
        notify_socket("This is a critical error, please notify coder!", NOTIFY_HARDFAIL);
        return 0;
    }
    // Copies at most one byte less than the buffer, and the next line terminates it even when the
    // text was cut.
    std::strncpy(peer_ip, ip_text, sizeof(peer_ip) - 1);
    peer_ip[sizeof(peer_ip) - 1] = '\0';
    if (!net.set_nonblocking()) {
        notify_socket("Warning, unable to set non-blocking flag on new connecting socket.");
    }
    net.set_nodelay();
    peer_addr = platform_ipv4_address{};
    peer_addr.family = platform_af_inet;
    peer_addr.address_be = address_be;
    // The port is converted to network byte order; the cast keeps its low 16 bits.
    peer_addr.port_be = platform_htons(static_cast<uint16_t>(port_number));
    state = STATE_TCP_CONNECTING;
    // The deadline is set before the first attempt, so a connect refused at once is repeated by
    // the next check and reported with its own reason rather than as a time-out.
    connect_deadline = static_cast<uint32_t>(velk_socket_now_seconds() + connect_timeout_seconds);
    // The first attempt can finish at once, in which case connected_step runs now and may start
    // the TLS handshake.
    int result = net.connect(peer_addr);
    if (connect_is_done(result)) {
        connected_step(STATE_TCP_CONNECTING);
        return 1;
    }
    // Pending returns 1 and the later passes finish the job; an immediate hard failure returns 0
    // without calling start_connection_failed.
    return connect_is_pending(result) ? 1 : 0;
}

void velk_server_socket_writeable::check_connection() {
    continue_connect();
}

void velk_server_socket_writeable::continue_connect() {
    // The deadline is checked before polling again, so a connect that is still pending fails once
    // the time is up.
    if (velk_socket_now_seconds() >= connect_deadline) {
        start_connection_failed("connection start timed out");
        return;
    }
    // Calling connect again on the non-blocking socket reports its progress instead of starting a
    // new attempt.
    int result = net.connect(peer_addr);
    if (connect_is_done(result)) {
        connected_step(STATE_TCP_CONNECTING);
    } else if (!connect_is_pending(result)) {
        start_connection_failed(velk_network_socket::error_text(result));
    }
}

void velk_server_socket_writeable::connected_step(int32_t previous_state) {
    // The TLS client handshake starts only straight after the TCP connect; other previous states
    // mean TLS is finished or was never wanted.
    if ((ssl != nullptr || tls_required) && previous_state == STATE_TCP_CONNECTING) {
        start_ssl_connect();
        return;
    }
    state = STATE_CONNECTED;
    // Connecting-side states report success; any other previous state (idle after a plain accept,
    // or the TLS server handshake) reports an accepted connection.
    if (previous_state == STATE_TCP_CONNECTING || previous_state == STATE_TLS_CONNECTING) {
        start_connection_success();
    } else {
        report_connection_accepted();
    }
}

void velk_server_socket_writeable::start_ssl_connect() {
    // Set first so that read_fd and write_ready route later events to ssl_try_connect, even when a
    // failure below also reports.
    state = STATE_TLS_CONNECTING;
    if (ssl == nullptr) {
        notify_socket("Error in velk_server_socket_writeable::start_ssl_connect(), no ssl context?");
        start_connection_failed("no ssl context?");
        return;
    }
    // Resets the object so a reconnect on the same socket starts a fresh session.
    SSL_clear(ssl);
    if (SSL_set_cipher_list(ssl, cipher_list) != 1) {
        notify_ssl_error("Error in start_ssl_connect, unable to set cipher list?", NOTIFY_SOFTFAIL, 0);
        start_connection_failed("ssl cipher list failure");
        return;
    }
    if (SSL_set_fd(ssl, net.handle) != 1) {
        notify_ssl_error("Error in velk_server_socket_writeable::start_ssl_connect(), set_fd failed?",
                         NOTIFY_SOFTFAIL, 0);
        // The object is freed here, and because tls_required stays set, a later connect fails at
        // the null check above.
        SSL_free(ssl);
        ssl = nullptr;
        start_connection_failed("ssl set fd failed");
        return;
    }
    // Only puts the object in client mode; the handshake itself runs in ssl_try_connect on the
    // next readable or writable event.
    SSL_set_connect_state(ssl);
}

void velk_server_socket_writeable::ssl_try_connect() {
    // Cleared so that SSL_get_error judges only this call.
    ERR_clear_error();
    int result = SSL_connect(ssl);
    if (result == 1) {
        state = STATE_CONNECTED;
        start_connection_success();
        return;
    }
    int error = SSL_get_error(ssl, result);
    // The handshake waits for the socket; the next readable or writable event calls this again.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        return;
    }
    // The peer sent a TLS close notification during the handshake.
    if (error == SSL_ERROR_ZERO_RETURN) {
        ERR_clear_error();
        start_connection_failed("controlled close on connect");
        return;
    }
    notify_ssl_error("Unexpected ssl close in velk_server_socket_writeable::ssl_try_connect(), bailing.",
                     NOTIFY_INFO, error);
    start_connection_failed("unexpected ssl close");
}

// ---------------------------------------------------------------- accepting side

void velk_server_socket_writeable::accept_connection(platform_socket accepted,
                                                     const platform_ipv4_address& peer, bool use_tls) {
    net.adopt(accepted);
    peer_addr = peer;
    // The text form of the address goes into peer_ip for log lines and get_peer_name.
    platform_inet_ntoa(peer.address_be, peer_ip, sizeof(peer_ip));
    if (!net.set_nonblocking()) {
        notify_socket("Warning, unable to set non-blocking flag on new accepted socket.");
    }
    net.set_nodelay();
    // Any TLS object from the constructor came from the client context; the accepting side builds
    // its own from the server context below.
    SSL_free(ssl);
    ssl = nullptr;
    if (!use_tls) {
        // With the idle previous state, connected_step marks the socket connected and calls
        // report_connection_accepted.
        connected_step(STATE_IDLE);
        return;
    }
    state = STATE_TLS_ACCEPTING;
    ssl = SSL_new(velk_ssl_server_context());
    // Either failure closes the connection at once instead of leaving it half set up.
    if (ssl == nullptr || SSL_set_fd(ssl, net.handle) != 1) {
        notify_ssl_error("Error in velk_server_socket_writeable::accept_connection(), unable to set up ssl.",
                         NOTIFY_SOFTFAIL, 0);
        transport_failed("ssl accept setup failed");
        return;
    }
    // Server mode only; SSL_accept runs in ssl_try_accept on later events.
    SSL_set_accept_state(ssl);
}

void velk_server_socket_writeable::ssl_try_accept() {
    ERR_clear_error();
    int result = SSL_accept(ssl);
    if (result == 1) {
        // Going through connected_step with the accepting state sets the connected state and calls
        // report_connection_accepted.
        connected_step(STATE_TLS_ACCEPTING);
        return;
    }
    int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        return;
    }
    if (error == SSL_ERROR_ZERO_RETURN) {
        ERR_clear_error();
        transport_failed("controlled close on accept");
        return;
    }
    notify_ssl_error("Unexpected ssl close in velk_server_socket_writeable::ssl_try_accept(), bailing.",
                     NOTIFY_INFO, error);
    transport_failed("unexpected ssl close on accept");
}

// ---------------------------------------------------------------- events

void velk_server_socket_writeable::read_fd() {
    // Once any close time is set, events are ignored until the registry destroys the socket.
    if (close_time != 0) {
        return;
    }
    switch (state) {
        case STATE_TCP_CONNECTING:
            continue_connect();
            break;
        case STATE_TLS_CONNECTING:
            ssl_try_connect();
            break;
        case STATE_TLS_ACCEPTING:
            ssl_try_accept();
            break;
        case STATE_CONNECTED:
            read_connected();
            break;
        default: {
            // Idle (including a socket that has begun closing by state only) lands here and only
            // logs.
            string_buffer text;
            text.appendf("Error in read_fd(), read on unconnected socket?  Socket state %d.", state);
            notify_socket(text.c_str());
        }
    }
}

void velk_server_socket_writeable::write_ready() {
    // The subclass can fail the transport before anything is written.
    if (const char* reason = get_failure_reason()) {
        transport_failed(reason);
        return;
    }
    switch (state) {
        case STATE_TLS_CONNECTING:
            ssl_try_connect();
            return;
        case STATE_TLS_ACCEPTING:
            ssl_try_accept();
            return;
        // Writable while connecting means the connect has finished one way or the other: settle
        // it first, and never write on a socket that is not connected yet.
        case STATE_TCP_CONNECTING:
            continue_connect();
            return;
        default:
            break;
    }
    // Order per pass: first the buffer held back last time, then output that lies in one piece,
    // then the subclass's buffers. The loop ends when the socket is full, a write fails, or
    // nothing is left.
    for (;;) {
        velk_socket_buffer* buffer = requeued;
        if (buffer != nullptr) {
            requeued = buffer->next;
            buffer->next = nullptr;
        } else {
            // A true result ends the pass whether or not everything went out; in-place output is
            // never mixed with buffers in the same pass.
            if (write_in_place())
                return;
            buffer = get_next_outgoing_buffer();
        }
        if (buffer == nullptr) {
            mark_outqueue_empty();
            return;
        }
        // Three outcomes are handled: negative fails the transport, positive means the buffer was
        // only partly written, and 0 means it went out whole.
        int result = buffer->try_write(ssl, net);
        if (result < 0) {
            velk_socket_buffer::release(buffer);
            transport_failed("write failed");
            return;
        }
        if (result > 0) {
            // The partly written buffer is held back and tried first on the next writable event,
            // so the byte order is kept.
            requeue_outgoing_frame(buffer);
            return;
        }
        // Counted only once the whole buffer has gone out.
        count_written(buffer->length);
        velk_socket_buffer::release(buffer);
    }
}

// Updates both this connection's totals and the process-wide ones.
void velk_server_socket_writeable::count_written(size_t bytes) {
    ++write_count;
    write_bytes += bytes;
    ++buffers_written_total;
    bytes_written_total += bytes;
}

bool velk_server_socket_writeable::write_in_place() {
    size_t waiting = 0;
    const char* data = peek_outgoing(&waiting);
    if (data == nullptr || waiting == 0)
        return false;
    // Up to this much per write: a fast peer still lets the pass end.
    constexpr size_t most_per_write = 256 * 1024;
    // At most 8 writes of at most 256 KiB per pass, so one pass moves no more than 2 MiB.
    for (int round = 0; round < 8 && data != nullptr && waiting > 0; ++round) {
        // A TLS write that did not complete is repeated with the same length, capped by what is
        // still waiting, as OpenSSL expects for a retried SSL_write. For example, a blocked
        // 262144-byte write is retried as 262144 bytes unless less is left.
        const size_t length = in_place_retry_length != 0 ? std::min(in_place_retry_length, waiting)
                                                         : std::min(waiting, most_per_write);
        int result = 0;
        if (ssl != nullptr) {
            ERR_clear_error();
            result = SSL_write(ssl, data, static_cast<int>(length));
            if (result <= 0) {
                // Would block, or broken: the read side and the channel notice a broken stream.
                in_place_retry_length = length;
                return true;
            }
        } else {
            result = net.send(data, static_cast<int>(length));
            // An interrupted send is retried, using up one of the 8 rounds.
            if (result == NET_ERR_INTERRUPTED)
                continue;
            if (result == NET_ERR_WOULD_BLOCK)
                return true;
            if (result < 0) {
                transport_failed("write failed");
                return true;
            }
        }
        // Progress was made, so the next write picks its length afresh.
        in_place_retry_length = 0;
        consume_outgoing(static_cast<size_t>(result));
        count_written(static_cast<size_t>(result));
        // Fewer bytes than asked means the socket buffer is full; the rest waits for the next
        // writable event.
        if (static_cast<size_t>(result) < length)
            return true;  // the socket is full
        data = peek_outgoing(&waiting);
    }
    // Everything went out: this may finish a pending delayed close.
    if (data == nullptr || waiting == 0)
        mark_outqueue_empty();
    return true;
}

void velk_server_socket_writeable::requeue_outgoing_frame(velk_socket_buffer* buffer) {
    // Normally at most one buffer is held back at a time.
    if (requeued == nullptr) {
        requeued = buffer;
        return;
    }
    notify_socket(
        "Error in velk_server_socket_writeable::requeue_outgoing_frame(), requeued_packet was not null?");
    // Keep the order rather than lose data: the held-back buffer goes after the one already held.
    velk_socket_buffer* last = requeued;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = buffer;
}

void velk_server_socket_writeable::mark_outqueue_empty() {
    uint64_t now = velk_socket_now_seconds();
    // Proceeds only while a delayed close is pending and not yet due. For example, close_time 0
    // means open and returns at once, and close_time 105 at second 100 goes on to close now.
    if (close_time == 0 || close_time <= now) {
        return;
    }
    // A TLS stream that never finished its handshake has no session to close.
    if (ssl != nullptr && SSL_is_init_finished(ssl)) {
        ERR_clear_error();
        platform_net_clear_error();
        // Sends the TLS close notification; only a negative result is examined, and results of 0
        // or 1 fall through to closing.
        int result = SSL_shutdown(ssl);
        if (result < 0) {
            int error = SSL_get_error(ssl, result);
            // The close notification could not go out yet; the next drain tries again.
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                return;
            }
            int network_error = platform_net_last_error();
            if (error == SSL_ERROR_SYSCALL) {
                // Timeouts, resets and broken pipes are usual for a peer that is already gone, so
                // they are not logged.
                if (network_error != NET_ERR_TIMEOUT && network_error != NET_ERR_CONNECTION_RESET &&
                    network_error != NET_ERR_BROKEN_PIPE) {
                    string_buffer text;
                    text.appendf(
                        "Ssl syscall error in velk_server_socket_writeable::mark_outqueue_empty(), error "
                        "string '%s'.",
                        velk_network_socket::error_text(network_error));
                    notify_ssl_error(text.c_str(), NOTIFY_SOFTFAIL, error);
                }
            } else {
                notify_ssl_error(
                    "Unknown ssl error in velk_server_socket_writeable::mark_outqueue_empty(), bailing.",
                    NOTIFY_SOFTFAIL, error);
            }
        }
        ERR_clear_error();
    }
    // The stream is finished with: the handle closes when the registry destroys the socket.
    SSL_free(ssl);
    ssl = nullptr;
    // The close becomes due now instead of at the delayed-close deadline.
    close_time = close_time_at(now);
}

// ---------------------------------------------------------------- closing

void velk_server_socket_writeable::close_delayed(const char* reason) {
    // A close started while another is running (for example from a subclass handler) is ignored;
    // in_close is cleared again when the handler returns.
    if (in_close != 0) {
        return;
    }
    in_close = 1;
    do_delayed_close(reason);
    in_close = 0;
}

void velk_server_socket_writeable::transport_failed(const char* reason) {
    if (in_close != 0) {
        return;
    }
    in_close = 1;
    do_transport_failed_close(reason);
    in_close = 0;
}

void velk_server_socket_writeable::do_delayed_close(const char* reason) {
    // Keeps the earlier of the existing close time and the new deadline. For example, at second
    // 100 the deadline is 110: a close time of 0 becomes 110, and 105 stays 105.
    uint64_t deadline = close_time_at(velk_socket_now_seconds() + delayed_close_seconds);
    if (close_time == 0 || close_time > deadline) {
        close_time = deadline;
    }
    // Idle stops read_fd and write_ready from treating the socket as connected.
    state = STATE_IDLE;
}

void velk_server_socket_writeable::do_transport_failed_close(const char* reason) {
    // Due at once, even if a delayed close had set a later time.
    close_time = close_time_at(velk_socket_now_seconds());
    state = STATE_IDLE;
}
