/*
 * Reads the replay switches and the recording file, then plays the recording's packets into the
 * game connection one window tick at a time. read_replay_request and read_recording_file each
 * report a problem as one message. session_replay builds its player from the packets alone and
 * keeps the cut-short reason for the end. Each tick hands the due packets to deliver_recorded,
 * counts those refused, and shows one notice once the player finishes.
 */
#include "app/session_replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shell_output.h"
#include "client_rpc/game_connection.h"
#include "foundation/log.h"
#include "platform/fs.h"

namespace {

// Largest recording file read: 256 MiB.
constexpr size_t max_recording_file = 256u << 20;

}  // namespace

bool read_replay_request(int argc, const char* const* argv, replay_request* out, std::string* error) {
    *out = replay_request{};
    bool speed_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        // Arguments that are not replay switches are skipped, so other switches can share the
        // command line.
        if (std::strcmp(arg, "--dry-run") == 0) {
            out->dry_run = true;
        } else if (std::strcmp(arg, "--replay") == 0 || std::strcmp(arg, "--speed") == 0) {
            if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '\0') {
                *error = std::string(arg) + " needs a value";
                return false;
            }
            const char* value = argv[++i];
            // Both switches need a value; the third character tells --replay from --speed.
            if (arg[2] == 'r') {
                out->path = value;
                continue;
            }
            char* end = nullptr;
            out->speed = std::strtod(value, &end);
            // The whole value must parse; the negated test also refuses NaN, and speeds above a
            // million are refused. "2" passes, while "0", "-1" and "2x" fail.
            if (*end != '\0' || !(out->speed > 0) || out->speed > 1e6) {
                *error = std::string("--speed takes a number above 0 (2 plays twice as fast), not '") + value + "'";
                return false;
            }
            speed_given = true;
        }
    }
    // Checked after every switch is read, so the order of the switches does not matter.
    if (out->path.empty() && (speed_given || out->dry_run)) {
        *error = "--speed and --dry-run go with --replay FILE";
        return false;
    }
    return true;
}

std::string replay_speed_text(double speed) {
    char text[48];
    snprintf(text, sizeof text, "%g times as fast", speed);
    return text;
}

bool read_recording_file(const std::string& path, session_recording* out, std::string* error) {
    std::string text, why;
    if (!platform_read_regular_file(path, max_recording_file, &text, &why)) {
        *error = "Could not replay " + path + ": it " + why + ".";
        return false;
    }
    if (!read_session_recording(text, out, &why)) {
        *error = "Could not replay " + path + ": " + why + ".";
        return false;
    }
    return true;
}

session_replay::session_replay(session_recording recording, double speed, game_connection& connection,
                               shell_output& output)
    : player_(session_recording{std::move(recording.packets), {}}, speed),
      connection_(connection),
      output_(output),
      cut_short_(std::move(recording.cut_short)) {}

void session_replay::tick(uint64_t now_ms) {
    player_.pump(now_ms, [this](const recorded_packet& packet) {
        if (!connection_.deliver_recorded(packet.name, packet.payload)) {
            ++refused_;
            log_printf("session_replay: packet '%s' of %zu bytes was not played (it does not parse).\n",
                       packet.name.c_str(), packet.payload.size());
        }
    });
    // end_told_ keeps the notice to one, however many ticks follow the end.
    if (player_.finished() && !end_told_) {
        end_told_ = true;
        std::string notice = "Replay finished: " + std::to_string(player_.played()) + " packet(s) played";
        // With 10 played and 2 refused: "Replay finished: 10 packet(s) played, 2 of them did not
        // parse."
        notice += refused_ ? ", " + std::to_string(refused_) + " of them did not parse." : ".";
        if (!cut_short_.empty())
            notice += " The recording was cut short (" + cut_short_ + ").";
        output_.show_notice(notice.c_str());
    }
}
