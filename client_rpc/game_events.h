// What the game connection reports upward, and what the shell asks of it. The main window implements
// game_connection_events; game_connection implements game_link. Neither side sees the other's classes.
#pragma once

#include <cstddef>

// Connection status codes given to the main window.
constexpr int CONNECT_STATUS_FAILED = 1;
constexpr int CONNECT_STATUS_TRANSPORT_UP = 2;
constexpr int CONNECT_STATUS_AUTHENTICATED = 4;

class game_connection_events {
  public:
    virtual ~game_connection_events() = default;
    // "Connecting to server..." before an attempt starts.
    virtual void connection_starting() = 0;
    virtual void connection_status(int code) = 0;
    // The close notification (or a failed start): the text to show, never null.
    virtual void connection_closed(const char* message) = 0;
    // The disconnected report for an attempt that could not even start.
    virtual void connection_start_failed(const char* message) = 0;
    virtual void keepalive_warning(const char* text) = 0;
    virtual void text_block(const unsigned char* bytes, size_t length) = 0;
    virtual void command_output(const char* tab_id, const char* text, size_t length) = 0;
    // value is null when the server sent an empty value.
    virtual void kv_pair(const char* key, const char* value, int value_int) = 0;
    virtual void sound(const char* name) = 0;
    virtual void channel_send(const char* channel, const char* text) = 0;
    // The installation identifier sent in the version record.
    virtual const char* client_uuid() = 0;
};

class game_link {
  public:
    virtual ~game_link() = default;
    virtual bool is_connected() const = 0;
    virtual bool has_socket() const = 0;
    // port <= 0 means the configured default port.
    virtual void connect(int port) = 0;
    // Another server ("connect host port"); port <= 0 means the default port.
    virtual void connect_to(const char* host, int port) { connect(port); }
    // Where the last attempt went, "host:port" (empty before any); a reconnect goes there again.
    virtual const char* last_target() const { return ""; }
    virtual void reconnect() { connect(0); }
    virtual void send_command(const char* text) = 0;
    virtual void close_connection() = 0;
    virtual bool get_latency(int* observed, int* observed_average, int* peer, int* peer_average) const = 0;
};
