#include "net/socket_wait.h"

#include <openssl/ssl.h>

#include <vector>

#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "platform/socket.h"
#include "platform/time.h"

void wait_for_socket_activity(int wait_ms, platform_socket also) {
    static thread_local std::vector<platform_socket> handles;
    handles.clear();
    bool skipped = false;
    for (velk_server_socket* socket = velk_server_socket::registry_head(); socket; socket = socket->next) {
        if (!socket->net.is_open())
            continue;
        // A listener pausing for want of descriptors stays readable; waiting on it would spin.
        if ((socket->type_flags & VELK_SOCKET_LISTENER) &&
            static_cast<velk_server_socket_listener*>(socket)->accepting_paused()) {
            skipped = true;
            continue;
        }
        if (socket->ssl && SSL_pending(socket->ssl) > 0)
            return;  // bytes are already waiting: no sleep
        handles.push_back(socket->net.handle);
    }
    if (also != platform_socket_invalid)
        handles.push_back(also);
    if (handles.empty()) {
        // Only paused listeners: wait out the time so the caller does not spin.
        if (skipped && wait_ms > 0)
            platform_sleep_ms(wait_ms);
        return;
    }
    platform_socket_wait_readable(handles.data(), static_cast<int>(handles.size()), wait_ms);
}
