// The accepting side: a listener whose connections become server-role RPC sockets.
#pragma once

#include <functional>

#include "net/velk_server_socket_listener.h"
#include "velk_rpc/velk_server_rpc_socket.h"

// Called for each new server socket before it is used: set its status callback, register handlers.
using velk_rpc_socket_setup = std::function<void(velk_server_rpc_socket*)>;

// Listens on ip_text:port (0 picks an ephemeral port; read it from the result's `port`) and returns
// the listener, which the socket registry owns; null (and a log line) when it cannot listen.
// own_key (not owned) must outlive every accepted socket; root_key null uses the process-wide root.
// use_tls needs velk_ssl_server_startup first.
velk_server_socket_listener* velk_rpc_listen(const char* ip_text, int port, const vrk* own_key,
                                             velk_rpc_socket_setup setup, const vrk* root_key = nullptr,
                                             bool use_tls = true,
                                             int protocol_mode = velk_rpc_channel_base::mode_auth);
