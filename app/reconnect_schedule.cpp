/*
 * Decides whether and when a lost, logged-in session is reconnected: connection_lost schedules an
 * attempt, take_due_attempt hands it out once, and authenticated or a wanted close ends the cycle.
 */
#include "app/reconnect_schedule.h"

#include <algorithm>

void reconnect_schedule::player_disconnect() {
    player_closed_ = true;
    state_ = state::idle;
    attempt_ = 0;
}

void reconnect_schedule::connect_requested() {
    player_closed_ = false;
    logged_in_ = false;
    state_ = state::idle;
    attempt_ = 0;
}

void reconnect_schedule::logged_in() {
    logged_in_ = true;
    player_closed_ = false;
}

bool reconnect_schedule::connection_lost(uint64_t now_ms, bool logged_off) {
    const bool retrying = state_ == state::attempting;
    if (!logged_in_ || player_closed_ || logged_off || !enabled_ || !enabled_()) {
        state_ = state::idle;
        attempt_ = 0;
        return false;
    }
    // A loss during a running attempt means that attempt failed, so the delay doubles: 2, 4, 8,
    // 16, 32, then 60 (64 capped); a first loss starts at 2.
    delay_s_ = retrying ? std::min(delay_s_ * 2, longest_delay_s) : first_delay_s;
    attempt_ = retrying ? attempt_ + 1 : 1;
    due_ms_ = now_ms + uint64_t(delay_s_) * 1000;
    state_ = state::waiting;
    return true;
}

void reconnect_schedule::authenticated() {
    state_ = state::idle;
    attempt_ = 0;
    delay_s_ = 0;
}

bool reconnect_schedule::take_due_attempt(uint64_t now_ms) {
    if (state_ != state::waiting || now_ms < due_ms_)
        return false;
    state_ = state::attempting;
    return true;
}
