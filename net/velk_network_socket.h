#pragma once
// Thin wrapper over one OS socket handle. Every call answers a non-negative result or a network
// error code (platform_net_error); error_text gives the fixed text of a code.

#include "platform/socket.h"

class velk_network_socket {
  public:
    velk_network_socket() = default;
    velk_network_socket(const velk_network_socket&) = delete;
    velk_network_socket& operator=(const velk_network_socket&) = delete;

    // Once per process: starts the socket stack. Called by every socket constructor and before
    // name lookups; false (with a log line) leaves it to the next caller to try again.
    static bool check_socket_stack_startup();

    bool create();  // AF_INET stream socket; false when none could be made
    void close();   // no-op when closed
    int connect(const platform_ipv4_address& address);
    int recv(void* buffer, int size);
    int send(const void* data, int size);
    bool set_blocking();
    bool set_nonblocking();
    int set_nodelay();

    // select over the 64-handle sets; timeout in milliseconds (negative: no limit).
    static int select(platform_socket_set* read_set, platform_socket_set* write_set,
                      platform_socket_set* exception_set, int timeout_ms);

    static const char* error_text(int code);
    // "interrupted", "in progress", "would block" and "no error": try again later.
    static bool is_retryable(int code);

    bool is_open() const { return handle != platform_socket_invalid; }
    // Takes over an already open handle (an accepted connection); closes any current one first.
    void adopt(platform_socket accepted);

    platform_socket handle = platform_socket_invalid;
};
