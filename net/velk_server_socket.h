#pragma once
// The process-wide registry of long-lived sockets, polled (never waited on) by the server main
// loop. The registry owns its sockets: it alone destroys them, at the first read pass at or after
// their close time. Walks go newest first.

#include <cstdint>

#include "net/velk_network_socket.h"

struct ssl_st;

// type_flags bit of connection-oriented sockets (velk_server_socket_writeable); only these take
// part in the process, tick and write passes.
constexpr uint32_t VELK_SOCKET_WRITEABLE = 0x10;
// type_flags bit of listening sockets (velk_server_socket_listener).
constexpr uint32_t VELK_SOCKET_LISTENER = 0x20;

class velk_server_socket {
  public:
    // Registers the socket at the head of the registry (the framework's add_to_world).
    explicit velk_server_socket(uint32_t type_flags);
    velk_server_socket(const velk_server_socket&) = delete;
    velk_server_socket& operator=(const velk_server_socket&) = delete;

    // Texts for logs; the RPC socket's type name is "rpc".
    virtual const char* get_peer_name() = 0;
    virtual const char* get_type_name() = 0;
    // Only the registry destroys sockets; frees the TLS object and closes the handle.
    virtual ~velk_server_socket();
    // Called by the read pass when the handle is readable or TLS holds decrypted bytes.
    virtual void read_fd() = 0;

    bool is_writeable() const { return (type_flags & VELK_SOCKET_WRITEABLE) != 0; }

    // --- the registry passes, in main-loop order ---
    static void read_sockets();
    static void process_sockets();
    static void tick_sockets();
    static void write_sockets();
    // Whether any socket's last read stopped early.
    static bool input_left();

    // Plugs the four passes and the TLS start-up into the server main loop. Boot calls it before
    // server_main_startup; every socket constructor repeats it.
    static void install_main_loop_passes();

    static velk_server_socket* registry_head();
    static int registry_count();
    // Tests only: destroys every registered socket at once.
    static void destroy_all_for_tests();

private:
    // The read pass starts by destroying every socket whose close time has come.
    static void drop_expired_sockets(uint64_t now);

public:

    velk_server_socket* next = nullptr;
    uint32_t type_flags = 0;
    char peer_ip[20] = {};
    uint64_t close_time = 0;  // whole seconds on the main-loop clock; 0 = open
    // Set by a read that stopped at its budget with input possibly left behind; every read pass
    // clears it first.
    bool read_stopped_early = false;
    int32_t port = 0;
    velk_network_socket net;
    platform_ipv4_address peer_addr;
    uint32_t connect_deadline = 0;
    ssl_st* ssl = nullptr;
};

// The main-loop clock in whole seconds (server_now_seconds), as the registry sees it; the clock
// itself before the loop's first reading.
uint64_t velk_socket_now_seconds();
