#include "net/velk_server_socket.h"

#include <openssl/ssl.h>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/string_buffer.h"
#include "foundation/test_resets.h"
#include "net/velk_server_socket_writeable.h"
#include "net/velk_ssl.h"

namespace {

velk_server_socket* registry_first = nullptr;
int registered_count = 0;
bool destruction_by_registry = false;

void notify_registry(const char* text) {
    library_code_notify(text, NOTIFY_SOFTFAIL, MODULE_SERVER_SOCKET);
}

void unlink(velk_server_socket* socket) {
    velk_server_socket** link = &registry_first;
    while (*link != nullptr && *link != socket) {
        link = &(*link)->next;
    }
    if (*link == socket) {
        *link = socket->next;
        --registered_count;
    }
}

void destroy_by_registry(velk_server_socket* socket) {
    destruction_by_registry = true;
    delete socket;
    destruction_by_registry = false;
}

// select with a zero timeout, repeated while a signal interrupts it; false after logging an error.
bool poll_sets(platform_socket_set* read_set, platform_socket_set* write_set,
               platform_socket_set* exception_set) {
    int result = NET_ERR_INTERRUPTED;
    while (result == NET_ERR_INTERRUPTED) {
        result = velk_network_socket::select(read_set, write_set, exception_set, 0);
    }
    if (result < 0) {
        string_buffer text;
        text.appendf("Error in select: %s", velk_network_socket::error_text(result));
        notify_registry(text.c_str());
        return false;
    }
    return true;
}

velk_server_socket_writeable* as_writeable(velk_server_socket* socket) {
    return socket->is_writeable() ? static_cast<velk_server_socket_writeable*>(socket) : nullptr;
}

}  // namespace

uint64_t velk_socket_now_seconds() {
    // Before the main loop's first reading (a connect started ahead of start-up) use the clock itself,
    // so a deadline is never measured from second 0.
    uint64_t now = server_now_seconds();
    return now != 0 ? now : get_time_seconds();
}

velk_server_socket::velk_server_socket(uint32_t flags) : type_flags(flags) {
    velk_network_socket::check_socket_stack_startup();
    // A registered socket is only served once the main loop runs the passes; plugging them in here
    // (it is cheap and idempotent) means no program can forget it.
    install_main_loop_passes();
    // TCP_NODELAY is set on the real handle once there is one (connect or accept).
    next = registry_first;
    registry_first = this;
    ++registered_count;
}

velk_server_socket::~velk_server_socket() {
    if (!destruction_by_registry) {
        notify_registry("CRITICAL ERROR - SOCKET DESTRUCT OUT OF LOCK.");
        unlink(this);  // never leave a dangling socket in the registry
    }
    SSL_free(ssl);
    ssl = nullptr;
    next = nullptr;
    net.close();
}

velk_server_socket* velk_server_socket::registry_head() {
    return registry_first;
}

int velk_server_socket::registry_count() {
    return registered_count;
}

void velk_server_socket::destroy_all_for_tests() {
    while (registry_first != nullptr) {
        velk_server_socket* socket = registry_first;
        registry_first = socket->next;
        --registered_count;
        destroy_by_registry(socket);
    }
}

void velk_server_socket::drop_expired_sockets(uint64_t now) {
    velk_server_socket** link = &registry_first;
    while (*link != nullptr) {
        velk_server_socket* socket = *link;
        if (socket->close_time != 0 && now >= socket->close_time) {
            *link = socket->next;
            --registered_count;
            destroy_by_registry(socket);
            continue;
        }
        link = &socket->next;
    }
}

// A socket set holds 64 handles, so a registry with more sockets is polled in batches of 64 along the
// chain; every socket is looked at on every pass. Sockets accepted during a walk join at the head and
// are read from the next pass on.
void velk_server_socket::read_sockets() {
    drop_expired_sockets(velk_socket_now_seconds());
    velk_server_socket* batch_start = registry_first;
    while (batch_start != nullptr) {
        platform_socket_set read_set;
        platform_socket_set exception_set;
        velk_server_socket* batch_end = batch_start;
        for (; batch_end != nullptr && read_set.count < platform_socket_set::capacity;
             batch_end = batch_end->next) {
            if (batch_end->close_time == 0 && batch_end->net.is_open()) {
                read_set.add(batch_end->net.handle);
                exception_set.add(batch_end->net.handle);
            }
        }
        if (read_set.count > 0 && !poll_sets(&read_set, nullptr, &exception_set)) {
            notify_registry("Error in read_sockets(), select call failed.");
            return;
        }
        for (velk_server_socket* socket = batch_start; socket != batch_end;) {
            velk_server_socket* following = socket->next;
            socket->read_stopped_early = false;
            if (socket->net.is_open()) {
                bool tls_pending = socket->ssl != nullptr && SSL_pending(socket->ssl) > 0;
                bool readable =
                    read_set.contains(socket->net.handle) && !exception_set.contains(socket->net.handle);
                if (tls_pending || readable) {
                    socket->read_fd();
                }
            }
            socket = following;
        }
        batch_start = batch_end;
    }
}

bool velk_server_socket::input_left() {
    for (velk_server_socket* socket = registry_first; socket != nullptr; socket = socket->next)
        if (socket->close_time == 0 && socket->net.is_open() && socket->read_stopped_early)
            return true;
    return false;
}

void velk_server_socket::process_sockets() {
    for (velk_server_socket* socket = registry_first; socket != nullptr;) {
        velk_server_socket* following = socket->next;
        if (velk_server_socket_writeable* writeable = as_writeable(socket)) {
            if (writeable->state == velk_server_socket_writeable::STATE_TCP_CONNECTING) {
                writeable->check_connection();
            } else {
                writeable->process();
            }
        }
        socket = following;
    }
}

void velk_server_socket::tick_sockets() {
    for (velk_server_socket* socket = registry_first; socket != nullptr;) {
        velk_server_socket* following = socket->next;
        if (velk_server_socket_writeable* writeable = as_writeable(socket)) {
            writeable->tick();
        }
        socket = following;
    }
}

void velk_server_socket::write_sockets() {
    velk_server_socket* batch_start = registry_first;
    while (batch_start != nullptr) {
        platform_socket_set write_set;
        platform_socket_set exception_set;
        velk_server_socket* batch_end = batch_start;
        for (; batch_end != nullptr && write_set.count < platform_socket_set::capacity;
             batch_end = batch_end->next) {
            if (batch_end->is_writeable() && batch_end->net.is_open()) {
                write_set.add(batch_end->net.handle);
                exception_set.add(batch_end->net.handle);
            }
        }
        if (write_set.count == 0) {
            return;
        }
        if (!poll_sets(nullptr, &write_set, &exception_set)) {
            notify_registry("Error in write_sockets(), select call failed.");
            return;
        }
        // A write handler may close its socket, but nothing is unlinked before the next read pass.
        for (velk_server_socket* socket = batch_start; socket != batch_end;) {
            velk_server_socket* following = socket->next;
            velk_server_socket_writeable* writeable = as_writeable(socket);
            if (writeable != nullptr && writeable->net.is_open()) {
                if (exception_set.contains(writeable->net.handle)) {
                    writeable->transport_failed("write select exception");
                } else if (write_set.contains(writeable->net.handle)) {
                    writeable->write_ready();
                }
            }
            socket = following;
        }
        batch_start = batch_end;
    }
}

void velk_server_socket::install_main_loop_passes() {
    velk_socket_passes passes;
    passes.read_all = &velk_server_socket::read_sockets;
    passes.process_all = &velk_server_socket::process_sockets;
    passes.per_second = &velk_server_socket::tick_sockets;
    passes.write_all = &velk_server_socket::write_sockets;
    passes.input_left = &velk_server_socket::input_left;
    velk_main_loop_set_socket_passes(passes);
    velk_main_loop_set_tls_startup(&velk_ssl_network_startup);
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
[[maybe_unused]] const bool velk_server_socket_reset_registered = register_reset_for_tests(
    reset_layer::net, "velk_server_socket", &velk_server_socket::destroy_all_for_tests);
}  // namespace
