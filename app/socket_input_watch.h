// Wakes the toolkit's loop when a connection has bytes waiting, so that they are read at once instead
// of at the next window tick (up to 20 ms later: a burst's reads waited on the ticks whenever the
// client had caught up with the sender, and every ordinary line waited half a tick on average).
//
// Armed after a read pass that left no input, it watches the sockets' descriptors until one is
// readable, then stops watching and calls its wake function once: the pass itself runs from the idle
// event, after input and painting, like the passes of a burst. A watch that stayed on while bytes wait
// would run ahead of painting, which the toolkit does at a lower priority than descriptors.
// Where the toolkit cannot watch descriptors the window ticks alone read, as before.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/socket.h"

class socket_input_watch {
  public:
    explicit socket_input_watch(std::function<void()> wake);
    ~socket_input_watch();
    socket_input_watch(const socket_input_watch&) = delete;
    socket_input_watch& operator=(const socket_input_watch&) = delete;

    // Watches these descriptors (and only these) until one has input.
    void arm(const std::vector<platform_socket>& descriptors);
    void disarm();
    bool armed() const { return !watched_.empty(); }
    // False where the toolkit cannot watch descriptors.
    static bool available();

  private:
    struct handler;
    struct watched_descriptor;
    void fired();

    std::function<void()> wake_;
    std::unique_ptr<handler> handler_;
    std::vector<watched_descriptor> watched_;
};
