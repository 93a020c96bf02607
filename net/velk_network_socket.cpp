/*
 * Maps each socket operation onto one call of the platform socket layer. It keeps a process-wide
 * flag for the one-time stack start-up and turns error codes into fixed texts through a table
 * scanned in order.
 */
#include "net/velk_network_socket.h"

#include <atomic>

#include "foundation/log.h"

namespace {

// Set only after a successful start, so a failed start is tried again by the next caller.
std::atomic<bool> socket_stack_started{false};

struct error_entry {
    int code;
    const char* text;
};

// Searched linearly by error_text; a code missing here gets the same text as NET_ERR_UNKNOWN.
constexpr error_entry error_texts[] = {
    {NET_ERR_NO_ERROR, "no error"},
    {NET_ERR_UNKNOWN, "unknown error"},
    {NET_ERR_NOT_INITIALISED, "network socket subsystem uninitialized"},
    {NET_ERR_BAD_ARGUMENT, "bad function argument"},
    {NET_ERR_FAULT, "address/segmentation fault"},
    {NET_ERR_NO_DESCRIPTORS, "out of file descriptors"},
    {NET_ERR_NO_BUFFERS, "oom or buffer space"},
    {NET_ERR_MESSAGE_SIZE, "data too big for operation"},
    {NET_ERR_ADDRESS_IN_USE, "address in use"},
    {NET_ERR_BROKEN_PIPE, "broken network pipe"},
    {NET_ERR_CONNECTION_RESET, "connection aborted/reset"},
    {NET_ERR_HOST_DOWN, "remote host down"},
    {NET_ERR_HOST_UNREACHABLE, "remote host unreachable"},
    {NET_ERR_NETWORK_DOWN, "network down"},
    {NET_ERR_NETWORK_UNREACHABLE, "network unreachable"},
    {NET_ERR_NETWORK_RESET, "network was reset"},
    {NET_ERR_WOULD_BLOCK, "would block"},
    {NET_ERR_IN_PROGRESS, "in progress"},
    {NET_ERR_INTERRUPTED, "interrupted"},
    {NET_ERR_CONNECTION_REFUSED, "connection refused"},
    {NET_ERR_TIMEOUT, "timeout"},
    {NET_ERR_ALREADY, "already done"},
    {NET_ERR_IS_CONNECTED, "already is connected"},
    {NET_ERR_NOT_CONNECTED, "is not connected"},
};

}  // namespace

bool velk_network_socket::check_socket_stack_startup() {
    // Not locked: the name-lookup worker may race the main thread here, and a second start of the
    // stack is harmless.
    if (socket_stack_started.load()) {
        return true;
    }
    if (!platform_socket_startup()) {
        library_code_notify("Error in check_socket_stack_startup(), WSAStartup failed.", NOTIFY_HARDFAIL,
                            MODULE_SOCKET);
        return false;
    }
    socket_stack_started.store(true);
    return true;
}

bool velk_network_socket::create() {
    int result = platform_socket_create_tcp();
    // A negative result is an error code; handle is left as it was.
    if (result < 0) {
        return false;
    }
    handle = result;
    return true;
}

void velk_network_socket::close() {
    if (handle == platform_socket_invalid) {
        return;
    }
    platform_socket_close(handle);
    // Reset so a second close is a no-op and is_open reports false.
    handle = platform_socket_invalid;
}

void velk_network_socket::adopt(platform_socket accepted) {
    // Closing first keeps the previous handle from staying open with nothing referring to it.
    close();
    handle = accepted;
}

int velk_network_socket::connect(const platform_ipv4_address& address) {
    return platform_socket_connect(handle, address);
}

int velk_network_socket::recv(void* buffer, int size) {
    // Negative sizes are refused before the cast to size_t, where they would turn into huge byte
    // counts.
    if (size < 0) {
        return NET_ERR_BAD_ARGUMENT;
    }
    return platform_socket_recv(handle, buffer, static_cast<size_t>(size));
}

int velk_network_socket::send(const void* data, int size) {
    if (size < 0) {
        return NET_ERR_BAD_ARGUMENT;
    }
    return platform_socket_send(handle, data, static_cast<size_t>(size));
}

bool velk_network_socket::set_blocking() {
    // Logs a soft failure and returns false; the handle stays open.
    if (platform_socket_set_nonblocking(handle, false) != 0) {
        library_code_notify("Error in velk_network_socket::set_blocking(), setting blocking mode failed.",
                            NOTIFY_SOFTFAIL, MODULE_SOCKET);
        return false;
    }
    return true;
}

bool velk_network_socket::set_nonblocking() {
    if (platform_socket_set_nonblocking(handle, true) != 0) {
        library_code_notify(
            "Error in velk_network_socket::set_nonblocking(), setting nonblocking mode failed.",
            NOTIFY_SOFTFAIL, MODULE_SOCKET);
        return false;
    }
    return true;
}

int velk_network_socket::set_nodelay() {
    return platform_socket_set_nodelay(handle);
}

int velk_network_socket::select(platform_socket_set* read_set, platform_socket_set* write_set,
                                platform_socket_set* exception_set, int timeout_ms) {
    // Passed straight through; callers such as the registry's poll_sets repeat the call themselves
    // on NET_ERR_INTERRUPTED.
    return platform_socket_select(read_set, write_set, exception_set, timeout_ms);
}

const char* velk_network_socket::error_text(int code) {
    for (const error_entry& entry : error_texts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return "unknown error";
}

bool velk_network_socket::is_retryable(int code) {
    // Example: the listener ends its accept loop without logging when accept answers
    // NET_ERR_WOULD_BLOCK, because that code counts as retryable here.
    return code == NET_ERR_INTERRUPTED || code == NET_ERR_IN_PROGRESS || code == NET_ERR_WOULD_BLOCK ||
           code == NET_ERR_NO_ERROR;
}
