#pragma once
// A listening registry socket: each readable event accepts the waiting connections into new
// connection sockets (velk_server_socket_writeable), made by create_accepted_socket, and starts
// their TLS server handshake when the listener serves TLS. Used by the reference game server and
// by tests; the client itself never listens.

#include <cstdint>
#include <functional>

#include "net/velk_server_socket.h"

class velk_server_socket_writeable;

class velk_server_socket_listener : public velk_server_socket {
  public:
    // Makes the socket for one accepted connection (registered by its constructor); null refuses
    // the connection.
    using socket_factory = std::function<velk_server_socket_writeable*()>;

    // use_tls: accepted connections run the TLS server handshake (needs velk_ssl_server_startup).
    velk_server_socket_listener(bool use_tls, socket_factory factory = nullptr);

    // Binds to ip_text:port (port 0: an ephemeral port, see port afterwards) and listens.
    bool listen_on(const char* ip_text, int port_number, int backlog = 16);

    // The default uses the factory given at construction.
    virtual velk_server_socket_writeable* create_accepted_socket();

    const char* get_peer_name() override { return peer_ip; }
    const char* get_type_name() override { return "listener"; }
    void read_fd() override;

    bool uses_tls() const { return use_tls_; }
    int accepted_count() const { return accepted_count_; }
    // Out of file descriptors, the waiting connection stays queued and the listener stays readable:
    // accepting pauses for this long (one log line per pause) instead of failing every pass.
    static constexpr uint64_t descriptor_pause_ms = 1000;
    bool accepting_paused() const;

  private:
    bool use_tls_;
    socket_factory factory_;
    int accepted_count_ = 0;
    uint64_t paused_until_ms_ = 0;
};
