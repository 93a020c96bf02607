/*
 * Wakes a waiting loop from other threads through a socket pair: signal() sends a byte on
 * signal_end, the loop waits on handle(), and drain() reads the pair empty. Without a pair, both
 * calls do nothing.
 */
#include "net/socket_wakeup.h"

#include "foundation/log.h"

socket_wakeup::socket_wakeup() {
    const int result = platform_socket_pair_open(&pair_);
    if (result != 0)
        log_printf("Warning in socket_wakeup, no socket pair (error %d): finished work waits for the next pass.\n",
                   result);
}

socket_wakeup::~socket_wakeup() {
    platform_socket_pair_close(&pair_);
}

void socket_wakeup::signal() {
    if (!ready())
        return;
    // A full pair already holds a wake-up, so a failed send loses nothing.
    const char byte = 1;
    platform_socket_send(pair_.signal_end, &byte, 1);
}

void socket_wakeup::drain() {
    if (!ready())
        return;
    char bytes[64];
    while (platform_socket_recv(pair_.wait_end, bytes, sizeof bytes) > 0) {
    }
}
