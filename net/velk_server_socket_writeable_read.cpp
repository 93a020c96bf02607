// Connection socket: reading from TLS or TCP, and turning each read failure into its close reason.

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstring>

#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "net/velk_server_socket_writeable.h"

namespace {

void notify_socket(const char* text, int flags = NOTIFY_SOFTFAIL) {
    library_code_notify(text, flags, MODULE_SERVER_SOCKET);
}

// OpenSSL 3 reports a peer that closes the TCP stream without a TLS close notification as a
// protocol error; the older libraries (and the close reasons here) call it a syscall end of file.
bool is_unexpected_eof() {
    // The error is only peeked, not removed, so a later ERR_clear_error still clears it.
    unsigned long error = ERR_peek_error();
    return ERR_GET_LIB(error) == ERR_LIB_SSL && ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

}  // namespace

int velk_server_socket_writeable::read_fd_raw(char* buffer, int size) {
    // A null buffer or a size of 0 or less reads nothing and returns 0.
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    int total = 0;
    // A read that failed the socket sets close_time, which ends the loop without another read.
    while (total < size && close_time == 0) {
        int count = read_once(buffer + total, size - total);
        if (count <= 0) {
            break;
        }
        total += count;
        // One recv drains what TCP holds; a TLS read yields at most one record, so keep going.
        if (ssl == nullptr && total < size) {
            break;
        }
    }
    return total;
}

int velk_server_socket_writeable::read_once(char* buffer, int size) {
    return ssl != nullptr ? read_once_tls(buffer, size) : read_once_plain(buffer, size);
}

int velk_server_socket_writeable::read_once_tls(char* buffer, int size) {
    // Both error queues are cleared so that SSL_get_error and the network error describe only this
    // read.
    ERR_clear_error();
    platform_net_clear_error();
    int count = SSL_read(ssl, buffer, size);
    if (count > 0) {
        ++read_count;
        read_bytes += count;
        return count;
    }
    int error = SSL_get_error(ssl, count);
    int network_error = platform_net_last_error();
    // Mapped onto the syscall end-of-file case so it gets the same close reason, "ssl close on
    // read syscall".
    if (error == SSL_ERROR_SSL && is_unexpected_eof()) {
        count = 0;
        error = SSL_ERROR_SYSCALL;
    }
    // A count of 0 means the stream ended, cleanly or not; the socket is always failed with a
    // reason matching the SSL error.
    if (count == 0) {
        const char* reason = nullptr;
        if (error == SSL_ERROR_ZERO_RETURN) {
            reason = "ssl close on read";
        } else if (error == SSL_ERROR_SYSCALL) {
            reason = "ssl close on read syscall";
        } else {
            string_buffer text;
            text.appendf(
                "Warning - velk_server_socket_writeable::read_fd_raw() zero read, ssl err %d, velk err %d.",
                error, network_error);
            notify_socket(text.c_str());
            reason = "ssl zero read fail";
        }
        ERR_clear_error();
        transport_failed(reason);
        return 0;
    }
    switch (error) {
        // The TLS layer needs more socket data or room to write; nothing is lost and the next
        // event tries again.
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            return 0;
        case SSL_ERROR_SYSCALL: {
            // An interrupted call is retried on the next event.
            if (network_error == NET_ERR_INTERRUPTED) {
                return 0;
            }
            const char* reason = network_error == NET_ERR_NO_ERROR
                                     ? "ssl read fail"
                                     : velk_network_socket::error_text(network_error);
            ERR_clear_error();
            // While the client handshake is still running, the failure goes to the connecting
            // side's handler instead of closing.
            if (state == STATE_TLS_CONNECTING) {
                start_connection_failed("unknown read failure, ssl syscall");
            } else {
                transport_failed(reason);
            }
            return 0;
        }
        case SSL_ERROR_NONE:
        case SSL_ERROR_ZERO_RETURN:
            // With no network error recorded a fixed reason is used; otherwise the network code is
            // classified like a plain read.
            if (network_error == NET_ERR_NO_ERROR) {
                string_buffer text;
                text.appendf(
                    "Warning - velk_server_socket_writeable::read_fd_raw() fallthrough, ssl err %d, velk err "
                    "%d.",
                    error, network_error);
                notify_socket(text.c_str());
                transport_failed("ssl2 read fail");
                return 0;
            }
            fail_plain_read(network_error);
            return 0;
        default:
            notify_ssl_error(
                "Unexpected ssl close fail in velk_server_socket_writeable::read_fd_raw(), bailing.",
                NOTIFY_INFO, error);
            if (state == STATE_TLS_CONNECTING) {
                start_connection_failed("unknown read failure, ssl other");
            } else {
                transport_failed(nullptr);
            }
            return 0;
    }
}

int velk_server_socket_writeable::read_once_plain(char* buffer, int size) {
    int count = net.recv(buffer, size);
    if (count > 0) {
        ++read_count;
        read_bytes += count;
        return count;
    }
    if (count == 0) {
        // A recv of 0 bytes means the peer closed the TCP stream.
        transport_failed("read fail");
        return 0;
    }
    fail_plain_read(count);
    return 0;
}

void velk_server_socket_writeable::fail_plain_read(int code) {
    // Nothing waiting is not a failure: a readiness report can be stale by the time of the read.
    if (code == NET_ERR_INTERRUPTED || code == NET_ERR_WOULD_BLOCK) {
        return;
    }
    string_buffer reason;
    // Codes are compared by their text, so any code whose text matches the unknown error's is
    // reported as an unknown failure.
    if (std::strcmp(velk_network_socket::error_text(code),
                    velk_network_socket::error_text(NET_ERR_UNKNOWN)) == 0) {
        notify_socket("Unknown failure, non-ssl read in velk_server_socket_writeable::read_fd_raw()",
                      NOTIFY_INFO);
        reason.append("unknown read failure, non-ssl");
    } else {
        // Otherwise the reason holds the error text followed by the raw code in parentheses.
        reason.appendf("%s (ret %d)", velk_network_socket::error_text(code), code);
    }
    transport_failed(reason.c_str());
}
