#pragma once
// One pooled block of outgoing stream data (up to 31,996 bytes) on its way to a socket. Buffers
// come from a free list that is refilled in bulk and never shrinks, so a connection in steady
// state allocates nothing for its output.

#include <cstdint>

struct ssl_st;
class velk_network_socket;

class velk_socket_buffer {
  public:
    static constexpr int data_size = 32000;
    // Producers fill at most this many bytes.
    static constexpr int max_payload = 31996;

    // A cleared buffer from the pool (length and written 0); null only when memory ran out.
    static velk_socket_buffer* get();
    static void release(velk_socket_buffer* buffer);
    // Releases a whole chain linked through next.
    static void release_chain(velk_socket_buffer* first);
    static int free_count();

    // Writes the unwritten part: 0 all written, 1 keep (partly written or would block; resume at
    // written next time), -1 failed. Through the TLS object when there is one, else with send.
    int try_write(ssl_st* tls, velk_network_socket& net);

    velk_socket_buffer* next = nullptr;
    uint16_t length = 0;
    uint16_t written = 0;
    char data[data_size];
};
