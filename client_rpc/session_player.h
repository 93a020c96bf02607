#pragma once
// Plays a session_recording back at the recorded pace, or `speed` times faster: each packet is due
// when its time since the first packet, divided by the speed, has passed since play began. A pump
// hands on what is due, at most `max_per_pump` packets, so that a burst cannot hold the window.

#include <cstdint>
#include <functional>

#include "client_rpc/session_recording.h"

class session_player {
  public:
    static constexpr int max_per_pump = 200;

    // `speed` above 0: 1 is the recorded pace, 10 ten times faster.
    session_player(session_recording recording, double speed);

    // Hands on the packets due at `now_ms` (the first call starts the clock); how many.
    int pump(uint64_t now_ms, const std::function<void(const recorded_packet&)>& deliver);
    bool finished() const { return next_ >= recording_.packets.size(); }
    size_t played() const { return next_; }
    size_t size() const { return recording_.packets.size(); }

  private:
    session_recording recording_;
    double speed_;
    size_t next_ = 0;
    bool started_ = false;
    uint64_t started_ms_ = 0;
};
