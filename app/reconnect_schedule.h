// Reconnecting after a lost connection, when the player wants it (a Preferences switch, off by
// default): the first attempt 2 seconds after the loss, then 4, 8, 16 ... up to 60 seconds apart,
// on the main loop's clock. Only a session that was logged in is brought back: a connect that never
// worked fails once. A close the player or the game asked for ("//disconnect", quitting, logging off,
// the game's own log-off) starts nothing; "//disconnect" also ends the waiting, and a connection that
// authenticates ends it with the back-off reset.
#pragma once

#include <cstdint>
#include <functional>

class reconnect_schedule {
  public:
    static constexpr int first_delay_s = 2;
    static constexpr int longest_delay_s = 60;

    // `enabled` is asked at every loss (the setting may change at any time).
    void set_enabled(std::function<bool()> enabled) { enabled_ = std::move(enabled); }

    // "//disconnect", quitting, a log-off the player asked for or the game's log-off event: the coming
    // close is wanted; no more attempts until the next log-in.
    void player_disconnect();
    // The player's own "connect": a fresh start, not a lost session.
    void connect_requested();
    // The game logged the player in: from now on a lost connection is brought back.
    void logged_in();
    // The disconnected report. `logged_off`: the game ended the session (the player's "quit" in the
    // game). True when an attempt is now scheduled.
    bool connection_lost(uint64_t now_ms, bool logged_off);
    void authenticated();
    // True once when the scheduled attempt is due; the caller then connects.
    bool take_due_attempt(uint64_t now_ms);

    bool armed() const { return logged_in_ && !player_closed_; }
    bool waiting() const { return state_ == state::waiting; }
    int attempt() const { return attempt_; }  // of the scheduled or running attempt, from 1
    int delay_s() const { return delay_s_; }  // before the scheduled attempt
    uint64_t due_ms() const { return due_ms_; }

  private:
    enum class state { idle, waiting, attempting };

    std::function<bool()> enabled_;
    state state_ = state::idle;
    bool player_closed_ = false;
    bool logged_in_ = false;  // a session worth bringing back
    int attempt_ = 0;
    int delay_s_ = 0;
    uint64_t due_ms_ = 0;
};
