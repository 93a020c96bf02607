/*
 * Opens a listening socket whose factory turns each accepted connection into a server-role RPC
 * socket with the given keys and protocol mode, and runs setup on it before use.
 */
#include "velk_rpc/velk_rpc_listener.h"

#include "velk_rpc/rpc_notify.h"

velk_server_socket_listener* velk_rpc_listen(const char* ip_text, int port, const vrk* own_key,
                                             velk_rpc_socket_setup setup, const vrk* root_key, bool use_tls,
                                             int protocol_mode) {
    // Each accepted socket gets port 0 and no status callback here, so setup has to set one;
    // otherwise on_channel_status closes the socket as soon as its channel reports.
    auto factory = [own_key, root_key, setup, protocol_mode]() -> velk_server_socket_writeable* {
        auto* socket = new velk_server_rpc_socket(0, own_key, velk_rpc_channel_base::role_server, nullptr,
                                                  root_key, protocol_mode);
        if (setup)
            setup(socket);
        return socket;
    };
    auto* listener = new velk_server_socket_listener(use_tls, factory);
    if (!listener->listen_on(ip_text, port)) {
        rpc_notify(NOTIFY_SOFTFAIL, MODULE_SERVER_RPC_SOCKET,
                   "Error in velk_rpc_listen(), unable to listen on %s:%d.", ip_text ? ip_text : "(null)",
                   port);
        // The registry owns the listener; a close time lets its next read pass remove it.
        listener->close_time = 1;
        return nullptr;
    }
    return listener;
}
