/*
 * Adapts the velk socket's callbacks to its game_connection: status reports, a failure log,
 * keepalive counting and close notifications. Each upward call first checks connection_, which
 * detach() clears, so a socket that outlives its connection reports nothing more. close_message_
 * is set only on a keepalive timeout; notify_closed passes it up once and then clears it.
 */
#include "client_rpc/rpc_socket.h"

#include "client_rpc/game_connection.h"
#include "foundation/log.h"

// Port 0 and the client role. The status lambda captures this and forwards peer and failure text
// to on_status only while a connection is attached.
rpc_socket::rpc_socket(game_connection* connection, const vrk* own_key)
    : velk_server_rpc_socket(0, own_key, velk_rpc_channel_base::role_client,
                             [this](velk_server_rpc_socket*, const char* peer, const char* fail) {
                                 if (connection_ != nullptr) {
                                     connection_->on_status(peer, fail);
                                 }
                             }),
      connection_(connection) {}

void rpc_socket::start_connection_success() {
    if (connection_ != nullptr) {
        connection_->events()->connection_status(CONNECT_STATUS_TRANSPORT_UP);
    }
}

void rpc_socket::start_connection_failed(const char* reason) {
    if (connection_ != nullptr) {
        // The player reads "Unable to connect to remote server."; the log says which one.
        if (log_level >= 1) {
            log_printf("Error in rpc_socket::start_connection_failed() - unable to connect to %s (%s).\n",
                       connection_->last_target(), reason != nullptr ? reason : "no reason given");
        }
        connection_->events()->connection_status(CONNECT_STATUS_FAILED);
    }
    // Runs even when detached, so the socket still closes itself.
    transport_failed(nullptr);
}

void rpc_socket::keepalive_result(bool failed, int observed, int observed_average, int peer,
                                  int peer_average) {
    if (!failed) {
        // Any success resets the count, so only consecutive misses add up: fail, fail, success,
        // fail counts 1 again.
        keepalive_failures_ = 0;
        return;
    }
    ++keepalive_failures_;
    // With a limit of 3, the first and second misses only warn; the third sets the close message
    // and fails the transport.
    if (keepalive_failures_ < KEEPALIVE_FAILURE_LIMIT) {
        if (connection_ != nullptr) {
            connection_->events()->keepalive_warning(
                "Warning - network lag, unable contact server.  Retrying.");
        }
        return;
    }
    close_message_ = "Network connection timed out.";
    transport_failed("rpc keepalive timeout");
}

void rpc_socket::notify_closed() {
    // Read and cleared before the call, so a later close reports null unless a new timeout sets
    // the message again.
    const char* message = close_message_;
    close_message_ = nullptr;
    if (connection_ != nullptr) {
        connection_->socket_disconnect(message);
    }
}

void rpc_socket::do_delayed_close(const char* reason) {
    velk_server_rpc_socket::do_delayed_close(reason);
    notify_closed();
}

void rpc_socket::do_transport_failed_close(const char* reason) {
    velk_server_rpc_socket::do_transport_failed_close(reason);
    notify_closed();
}
