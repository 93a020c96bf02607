#pragma once
// A self-contained TCP client socket with optional TLS whose calls wait at most a given number of
// milliseconds (a negative time-out waits without limit). Serves the HTTP downloader on its worker
// thread; the game connection uses the registry sockets instead. Not registered, not polled.

#include <cstdint>

#include "net/velk_network_socket.h"

struct ssl_st;

class velk_tcp_socket {
  public:
    enum socket_state : int32_t {
        STATE_UNCONNECTED = 1,
        STATE_TCP_CONNECTING = 2,
        STATE_TLS_CONNECTING = 4,
        STATE_CONNECTED = 8,
    };

    velk_tcp_socket();
    ~velk_tcp_socket();
    velk_tcp_socket(const velk_tcp_socket&) = delete;
    velk_tcp_socket& operator=(const velk_tcp_socket&) = delete;

    // TLS on the next connect; only while unconnected.
    bool enable_ssl();
    bool disable_ssl();

    // 1 connected, -1 failed (error in last_error), 0 still connecting (see poll_state).
    int start_nonblocking_connect(const platform_ipv4_address& address, int port, int timeout_ms);
    // The current state, after one zero-wait step of a connect or handshake in progress.
    int32_t poll_state();
    // Bytes read, 0 (nothing within the time-out), -1 (closed or failed; read_error says which:
    // 0 after a clean close).
    int read(char* buffer, int size, int timeout_ms);
    // Bytes written, 0 (nothing could be written in time), -1 (failed; see last_error).
    int write(const char* data, int size, int timeout_ms);
    void close();

    int32_t get_state() const { return state; }
    int32_t get_read_error() const { return read_error; }
    int32_t get_last_error() const { return last_error; }
    bool is_ssl_enabled() const { return ssl_enabled; }
    platform_socket handle() const { return net.handle; }

  private:
    int ssl_try_connect(bool waiting, int timeout_ms);
    int ssl_retry_connect();
    int nonblocking_read(char* buffer, int size);
    int fail(int32_t* error_field, int code);  // state 1, handle closed, -1
    void notify_library_error(int ssl_error);

    ssl_st* ssl = nullptr;
    bool ssl_enabled = false;
    velk_network_socket net;
    platform_ipv4_address addr;
    int32_t state = STATE_UNCONNECTED;
    int32_t read_error = 0;
    int32_t last_error = 0;
};
