/*
 * Plays a recording by comparing each packet's offset from the first packet with the time since
 * the first pump, multiplied by the speed. For example, at speed 2 and 500 ms after the start,
 * every packet up to 1000 ms after the first is due.
 */
#include "client_rpc/session_player.h"

#include <utility>

session_player::session_player(session_recording recording, double speed)
    : recording_(std::move(recording)), speed_(speed > 0 ? speed : 1) {}

int session_player::pump(uint64_t now_ms, const std::function<void(const recorded_packet&)>& deliver) {
    if (!started_) {
        started_ = true;
        started_ms_ = now_ms;
    }
    if (finished())
        return 0;
    // front() is reached only after finished() returned false, so the recording holds at least one
    // packet here.
    const uint64_t first_ms = recording_.packets.front().at_ms;
    const double elapsed = double(now_ms - started_ms_) * speed_;
    int handed = 0;
    while (!finished() && handed < max_per_pump &&
           double(recording_.packets[next_].at_ms - first_ms) <= elapsed) {
        // The next index first: a delivery that asks whether play has finished sees this packet played.
        const recorded_packet& packet = recording_.packets[next_++];
        deliver(packet);
        ++handed;
    }
    return handed;
}
