/*
 * Serves the sockets that the 64-handle registry passes leave out. It walks the registry in the
 * same order, and counts read and write handles by the same rules those passes use, marking each
 * socket that falls past the 64th. A single poll for input covers every open socket, so the wait
 * also lets the loop sleep. Overflowing readers that show input, an error, a hang-up or already
 * decrypted TLS bytes then get read_fd. A second poll for output, which does not block, serves the
 * overflowing writers.
 */
#include "server/socket_overflow_pass.h"

#include "net/velk_server_socket.h"
#include "net/velk_server_socket_writeable.h"

#include <openssl/ssl.h>
#include <poll.h>

#include <vector>

namespace {

constexpr int registry_pass_capacity = 64;

struct watched_socket {
    velk_server_socket* socket;
    bool read_overflow;
    bool write_overflow;
};

}  // namespace

void registry_overflow_pass(int wait_ms) {
    std::vector<watched_socket> watched;
    std::vector<pollfd> handles;
    int read_index = 0, write_index = 0;
    bool tls_pending = false;
    for (velk_server_socket* socket = velk_server_socket::registry_head(); socket; socket = socket->next) {
        if (!socket->net.is_open())
            continue;
        bool read_overflow = false, write_overflow = false;
        // Mirror the registry passes' choice of handles: the read pass skips sockets that are closing.
        if (socket->close_time == 0)
            read_overflow = read_index++ >= registry_pass_capacity;
        if (socket->is_writeable())
            write_overflow = write_index++ >= registry_pass_capacity;
        watched.push_back({socket, read_overflow, write_overflow});
        handles.push_back({socket->net.handle, POLLIN, 0});
        if (socket->ssl && SSL_pending(socket->ssl) > 0)
            tls_pending = true;
    }
    if (handles.empty())
        return;
    // poll cannot see bytes that TLS has already buffered, so any such socket makes the wait zero.
    int timeout = tls_pending ? 0 : wait_ms;
    if (poll(handles.data(), handles.size(), timeout) < 0)
        return;
    for (size_t i = 0; i < watched.size(); ++i) {
        velk_server_socket* socket = watched[i].socket;
        // Checked again because handling an earlier socket in this loop may have closed this one.
        if (!socket->net.is_open())
            continue;
        short got = handles[i].revents;
        bool pending = socket->ssl && SSL_pending(socket->ssl) > 0;
        if (watched[i].read_overflow && socket->close_time == 0 &&
            (pending || (got & (POLLIN | POLLERR | POLLHUP))))
            socket->read_fd();
    }
    // With no more than 64 writeable sockets none of them overflowed, so the second poll is
    // skipped.
    if (write_index <= registry_pass_capacity)
        return;
    // Writes of the overflowing sockets: ask again without waiting, since the first poll may have
    // left POLLOUT out to be able to sleep.
    std::vector<pollfd> writers;
    std::vector<velk_server_socket_writeable*> targets;
    for (const watched_socket& w : watched)
        if (w.write_overflow && w.socket->net.is_open()) {
            writers.push_back({w.socket->net.handle, POLLOUT, 0});
            targets.push_back(static_cast<velk_server_socket_writeable*>(w.socket));
        }
    if (writers.empty() || poll(writers.data(), writers.size(), 0) < 0)
        return;
    for (size_t i = 0; i < writers.size(); ++i) {
        velk_server_socket_writeable* socket = targets[i];
        if (!socket->net.is_open())
            continue;
        // Errors and invalid handles fail the transport. Hang-ups go to write_ready along with
        // POLLOUT.
        if (writers[i].revents & (POLLERR | POLLNVAL))
            socket->transport_failed("write poll exception");
        else if (writers[i].revents & (POLLOUT | POLLHUP))
            socket->write_ready();
    }
}
