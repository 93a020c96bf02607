#pragma once
// Wakes a loop that sleeps in wait_for_socket_activity from another thread: a worker that finished a
// job signals it, and the loop runs the job's completion at once instead of when its wait runs out.

#include "platform/socket.h"

class socket_wakeup {
  public:
    socket_wakeup();
    ~socket_wakeup();
    socket_wakeup(const socket_wakeup&) = delete;
    socket_wakeup& operator=(const socket_wakeup&) = delete;

    // False when the socket pair could not be made; the loop then wakes only on its timeout.
    bool ready() const { return pair_.wait_end != platform_socket_invalid; }
    // Any thread. Signals that arrive before the next drain() are one wake-up.
    void signal();
    // The loop's thread, after waking: empties the pair so the next wait sleeps again.
    void drain();
    // What the loop waits on beside its sockets (platform_socket_invalid when not ready()).
    platform_socket handle() const { return pair_.wait_end; }

  private:
    platform_socket_pair pair_;
};
