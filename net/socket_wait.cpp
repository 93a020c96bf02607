#include "net/socket_wait.h"

#include <openssl/ssl.h>

#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "platform/time.h"

bool sockets_to_wait_on(std::vector<platform_socket>* handles, bool* skipped_paused_listener) {
    handles->clear();
    if (skipped_paused_listener != nullptr)
        *skipped_paused_listener = false;
    for (velk_server_socket* socket = velk_server_socket::registry_head(); socket; socket = socket->next) {
        // A socket closing is no longer read (read_sockets passes it by): its input would wake the
        // waiter again and again.
        if (!socket->net.is_open() || socket->close_time != 0)
            continue;
        if ((socket->type_flags & VELK_SOCKET_LISTENER) &&
            static_cast<velk_server_socket_listener*>(socket)->accepting_paused()) {
            if (skipped_paused_listener != nullptr)
                *skipped_paused_listener = true;
            continue;
        }
        if (socket->ssl && SSL_pending(socket->ssl) > 0)
            return false;
        handles->push_back(socket->net.handle);
    }
    return true;
}

void wait_for_socket_activity(int wait_ms, platform_socket also) {
    static thread_local std::vector<platform_socket> handles;
    bool skipped = false;
    if (!sockets_to_wait_on(&handles, &skipped))
        return;  // bytes are already waiting: no sleep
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
