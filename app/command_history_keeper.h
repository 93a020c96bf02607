// The character's typed commands kept across restarts: loaded into the input line's "logged_in" list
// at the login, saved with the crash-safe save a while after a command was recorded, at the log-off,
// at a disconnect and at the exit. A line typed while the game had echo off (a password) is never in
// the list, so it is never written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/shell_ports.h"

class command_history_keeper {
  public:
    static constexpr int kept_commands = 1000;
    // A crash loses at most this much of the history; a burst of typing costs one save.
    static constexpr uint64_t save_delay_ms = 10000;

    // `notice`: one line to the player (a file that could not be read or written).
    command_history_keeper(mw_input_port& input, std::function<void(const std::string&)> notice);

    // Loads the character's history (its file named by character_files_for) into "logged_in".
    void logged_in(const std::string& character);
    // Saves once a recorded command is `save_delay_ms` old.
    void tick(uint64_t now_ms);
    // Saves now when anything was recorded since the last save (log-off, disconnect, exit).
    void save_now();

    const std::string& path() const { return path_; }

  private:
    bool changed() const;

    mw_input_port& input_;
    std::function<void(const std::string&)> notice_;
    std::string path_;  // empty: no character, or one whose name gets no files
    unsigned saved_revision_ = 0;
    uint64_t change_seen_ms_ = 0;  // when the tick first saw an unsaved change; 0: none seen
    bool save_failed_ = false;     // the player hears of a failing save once until one works
};
