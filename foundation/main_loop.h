#pragma once
// The server main loop, stepped once per window-timer event: clock, socket reads, socket input
// processing, once-a-second socket work, the event queue, socket writes. The socket library plugs
// its passes in; until it does, those steps do nothing.

#include <cstdint>

struct velk_socket_passes {
    void (*read_all)() = nullptr;
    void (*process_all)() = nullptr;
    void (*per_second)() = nullptr;
    void (*write_all)() = nullptr;
    // True when the last read pass stopped with input still waiting (a socket's read budget ran out).
    bool (*input_left)() = nullptr;
};

void velk_main_loop_set_socket_passes(const velk_socket_passes& passes);
// The TLS start-up run by server_main_startup; false from it fails the start-up.
void velk_main_loop_set_tls_startup(bool (*tls_startup)());

// Once at boot; false when the TLS start-up fails ("Boot failed, SSL startup is broken.").
bool server_main_startup();
// One pass of the loop.
void server_main_loop_pass();
// True when the last pass left input unread that the next pass would read at once: a caller that
// paces its passes may run the next one early (after painting) instead of at its next tick.
bool server_main_loop_input_left();

// Clock readings of the current pass (the socket layer uses them for its time-outs).
uint64_t server_now_seconds();
uint64_t server_now_usec();

// Tests only: forgets the passes, the TLS hook and the loop's clock state.
void server_main_loop_reset_for_tests();
