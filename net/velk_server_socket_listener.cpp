/*
 * Opens a nonblocking listening socket. Whenever the registry's read pass finds it readable, it
 * accepts up to 64 pending connections and hands each handle to a velk_server_socket_writeable
 * made by the factory. When the process runs out of descriptors, accepting pauses for
 * descriptor_pause_ms, and the read passes in between return at once.
 */
#include "net/velk_server_socket_listener.h"

#include <cstring>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "net/velk_server_socket_writeable.h"

namespace {

// Bounds the work of one read pass when many peers connect at once; the rest wait for the next.
constexpr int max_accepts_per_pass = 64;

void notify_listener(const char* text) {
    library_code_notify(text, NOTIFY_SOFTFAIL, MODULE_SERVER_SOCKET);
}

}  // namespace

velk_server_socket_listener::velk_server_socket_listener(bool use_tls, socket_factory factory)
    : velk_server_socket(VELK_SOCKET_LISTENER), use_tls_(use_tls), factory_(std::move(factory)) {}

bool velk_server_socket_listener::listen_on(const char* ip_text, int port_number, int backlog) {
    platform_ipv4_address address;
    address.family = platform_af_inet;
    address.port_be = platform_htons(static_cast<uint16_t>(port_number));
    if (port_number < 0 || port_number > 65535 || !platform_inet_addr(ip_text, &address.address_be)) {
        notify_listener("Error in velk_server_socket_listener::listen_on(), bad address or port.");
        return false;
    }
    // Reached only after the address and port pass their checks, so a bad argument leaves an
    // existing listening handle open.
    net.close();
    if (!net.create()) {
        notify_listener("Error in velk_server_socket_listener::listen_on(), unable to create socket.");
        return false;
    }
    platform_socket_set_reuse_address(net.handle);
    int result = platform_socket_bind(net.handle, address);
    if (result == 0) {
        result = platform_socket_listen(net.handle, backlog);
    }
    if (result != 0 || !net.set_nonblocking()) {
        string_buffer text;
        text.appendf("Error in velk_server_socket_listener::listen_on(), unable to listen on %s:%d, %s.",
                     ip_text, port_number, velk_network_socket::error_text(result));
        notify_listener(text.c_str());
        net.close();
        return false;
    }
    platform_ipv4_address bound;
    // Read back from the bound handle so that port 0 reports the port the system chose; if the
    // query fails, port keeps its earlier value.
    if (platform_socket_local_address(net.handle, &bound) == 0) {
        port = platform_ntohs(bound.port_be);
    }
    peer_addr = address;
    std::strncpy(peer_ip, ip_text, sizeof(peer_ip) - 1);
    return true;
}

velk_server_socket_writeable* velk_server_socket_listener::create_accepted_socket() {
    return factory_ ? factory_() : nullptr;
}

bool velk_server_socket_listener::accepting_paused() const {
    return paused_until_ms_ != 0 && get_time_ms() < paused_until_ms_;
}

void velk_server_socket_listener::read_fd() {
    if (accepting_paused())
        return;
    // Clears an expired pause so accepting_paused goes back to its cheap zero test.
    paused_until_ms_ = 0;
    for (int i = 0; i < max_accepts_per_pass; ++i) {
        platform_ipv4_address peer;
        int accepted = platform_socket_accept(net.handle, &peer);
        // A would-block, interrupted or reset accept ends this pass without a log line; pending
        // connections stay queued for the next read pass.
        if (accepted < 0) {
            if (!velk_network_socket::is_retryable(accepted) && accepted != NET_ERR_CONNECTION_RESET) {
                const bool out_of_descriptors = accepted == NET_ERR_NO_DESCRIPTORS;
                string_buffer text;
                text.appendf("Error in velk_server_socket_listener::read_fd(), accept failed, %s%s.",
                             velk_network_socket::error_text(accepted),
                             out_of_descriptors ? "; accepting again in a second" : "");
                notify_listener(text.c_str());
                // Accepting stops until the pause runs out; the handle stays readable, so each
                // read pass in between returns at once from accepting_paused.
                if (out_of_descriptors)
                    paused_until_ms_ = get_time_ms() + descriptor_pause_ms;
            }
            return;
        }
        velk_server_socket_writeable* socket = create_accepted_socket();
        // The accepted handle is closed here because no socket took ownership of it. The loop
        // moves on to the next pending connection, which still counts against the 64.
        if (socket == nullptr) {
            platform_socket_close(accepted);
            notify_listener(
                "Warning in velk_server_socket_listener::read_fd(), connection refused by factory.");
            continue;
        }
        ++accepted_count_;
        // The accepted socket reports the listener's local port, not the peer's.
        socket->port = port;
        socket->accept_connection(accepted, peer, use_tls_);
    }
}
