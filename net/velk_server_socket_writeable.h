#pragma once
// The registry socket of one TCP connection, optionally wrapped in TLS, in either role: the
// connecting side (start_connection: non-blocking connect, then the TLS client handshake) or the
// accepting side (accept_connection from a velk_server_socket_listener, then the TLS server
// handshake). It reads into a subclass, drains the subclass's queued output buffers, and closes in
// two ways (delayed and immediate). Subclasses (the RPC socket) supply the data path through the
// pure virtual slots. Everything runs from the registry passes; nothing here blocks.
//
// Reason texts handed to the slots (close and failure reasons) live only for the call; a subclass
// that keeps one copies it. A close never frees the socket: the registry destroys it later.

#include <cstddef>
#include <cstdint>

#include "net/velk_server_socket.h"

class velk_socket_buffer;

class velk_server_socket_writeable : public velk_server_socket {
  public:
    enum connection_state : int32_t {
        STATE_IDLE = 0,  // idle or closing
        STATE_TCP_CONNECTING = 1,
        STATE_TLS_CONNECTING = 3,  // TLS client handshake
        STATE_TLS_ACCEPTING = 4,   // TLS server handshake
        STATE_CONNECTED = 9,
    };

    // ssl_capable: the socket gets a TLS object from the client context (make_ssl_capable), and a
    // connect that cannot use one fails with "no ssl context?".
    velk_server_socket_writeable(int port, bool ssl_capable);
    ~velk_server_socket_writeable() override;

    // --- slots after the base's four, in order ---
    virtual void process() = 0;  // every main-loop pass, once connected
    virtual void tick() = 0;     // once a second
    virtual void write(const char* text) = 0;
    // Close notifications. Overrides call the base operation (velk_server_socket_writeable::
    // do_delayed_close / do_transport_failed_close), which sets the close time and state 0.
    virtual void do_delayed_close(const char* reason) = 0;
    virtual void do_transport_failed_close(const char* reason) = 0;
    // Accepting side: the connection (and its TLS handshake) is up. The default does nothing.
    virtual void report_connection_accepted();
    // Connecting side: the connection (and its TLS handshake) is up, or it failed to come up.
    virtual void start_connection_success();
    virtual void start_connection_failed(const char* reason);
    // Writes 0 to every non-null output and returns false.
    virtual bool get_latency(int32_t* observed, int32_t* observed_average, int32_t* peer,
                             int32_t* peer_average);
    // Asked at every write-ready: a non-null text fails the transport with it.
    virtual const char* get_failure_reason() = 0;
    // The next buffer to write, or null when the output is empty. The socket releases it.
    virtual velk_socket_buffer* get_next_outgoing_buffer() = 0;
    // Output that lies in one piece (the RPC stream's send queue once in data mode) is written from
    // where it lies, without a copy into socket buffers: peek_outgoing gives it (null: none, or not
    // in one piece; the buffers above are used then) and consume_outgoing drops what went out.
    virtual const char* peek_outgoing(size_t* size) {
        *size = 0;
        return nullptr;
    }
    virtual void consume_outgoing(size_t n) {}
    // Readable while connected: the subclass reads with read_fd_raw.
    virtual void read_connected() = 0;
    virtual void write_ready();

    void read_fd() override;

    // Connecting side: 1 when the connect completed or is in progress, 0 otherwise.
    int start_connection(const char* ip_text, int port_number);
    // Called by the process pass while in state 1 (10 s connect time-out).
    void check_connection();
    // Accepting side: takes over an accepted handle. use_tls starts the TLS server handshake with
    // the server context; without it the connection is up at once.
    void accept_connection(platform_socket accepted, const platform_ipv4_address& peer, bool use_tls);

    // Reads what is waiting, up to size bytes: over TLS it keeps reading records until the buffer
    // is full or nothing more is waiting. Returns the count, or 0 (nothing now, or the socket has
    // just been failed; bytes read before a failure are still returned).
    int read_fd_raw(char* buffer, int size);

    // Orderly close: the output drains first, then TLS close notification (at most 10 s).
    void close_delayed(const char* reason);
    // Immediate close.
    void transport_failed(const char* reason);

    void make_ssl_capable();

    int32_t get_state() const { return state; }
    bool is_connected() const { return state == STATE_CONNECTED; }

    // Process-wide write totals.
    static uint64_t total_buffers_written();
    static uint64_t total_bytes_written();

    // Totals of this connection; a long session passes 2 GiB.
    uint64_t read_count = 0;
    uint64_t read_bytes = 0;
    uint64_t write_count = 0;
    uint64_t write_bytes = 0;
    int32_t state = STATE_IDLE;
    // Set by make_ssl_capable: a connect goes through TLS or fails, never on in the clear.
    bool tls_required = false;
    int32_t in_close = 0;
    velk_socket_buffer* requeued = nullptr;
    // A TLS write from peek_outgoing that would block is repeated with the same length.
    size_t in_place_retry_length = 0;

  protected:
    // Connect steps shared by check_connection and a readable/writable event in state 1.
    void continue_connect();
    void connected_step(int32_t previous_state);
    void start_ssl_connect();
    void ssl_try_connect();
    void ssl_try_accept();
    void mark_outqueue_empty();
    // Writes peek_outgoing's bytes; false when there were none to write.
    bool write_in_place();
    void count_written(size_t bytes);
    void requeue_outgoing_frame(velk_socket_buffer* buffer);
    // One read attempt; -1 means stop reading (nothing more now, or failed).
    int read_once(char* buffer, int size);
    int read_once_tls(char* buffer, int size);
    int read_once_plain(char* buffer, int size);
    void fail_plain_read(int code);
    // "%s - from ip '%s', accept port %d, err code %d." after a TLS error report.
    void notify_ssl_error(const char* text, int flags, int ssl_error);
};
