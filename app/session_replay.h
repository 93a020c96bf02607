// A recorded session played back into the client (`quorvane --replay FILE [--speed N] [--dry-run]`):
// the recording's packets reach the game connection's handlers at the recorded pace or faster, so the
// text, the scanner, the star map and the scripts see them as they came from the server. No server is
// connected meanwhile; with the dry run the character's triggers, watches and scripts run and what
// they would send is shown instead (scripting_wiring::set_dry_run).
#pragma once

#include <cstdint>
#include <string>

#include "client_rpc/session_player.h"
#include "client_rpc/session_recording.h"

class game_connection;
class shell_output;

struct replay_request {
    std::string path;  // empty: no replay
    double speed = 1;
    bool dry_run = false;
};

// Reads the replay switches ("--replay FILE", "--speed N" above 0, "--dry-run"); false with `error`
// for a switch without its value, a bad speed, or --speed / --dry-run without --replay.
bool read_replay_request(int argc, const char* const* argv, replay_request* out, std::string* error);

// "2.5 times as fast".
std::string replay_speed_text(double speed);

// Reads a recording file (a regular file of at most 256 MiB); false with `error`, the file named.
bool read_recording_file(const std::string& path, session_recording* out, std::string* error);

class session_replay {
  public:
    session_replay(session_recording recording, double speed, game_connection& connection, shell_output& output);

    // One window tick: the packets now due are handed to the connection; at the end one notice.
    void tick(uint64_t now_ms);
    bool finished() const { return player_.finished(); }

  private:
    session_player player_;
    game_connection& connection_;
    shell_output& output_;
    std::string cut_short_;  // where the recording was cut, or empty
    size_t refused_ = 0;
    bool end_told_ = false;
};
