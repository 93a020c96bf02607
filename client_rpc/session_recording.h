#pragma once
// A recorded game session: every packet the game server sent (its name on the wire and its serialised
// message, as framed), with the milliseconds since the recording began. `qvtalk --record FILE` writes
// one; `quorvane --replay FILE` plays it back into the client (session_player).
//
//   # quorvane recording 1
//   <ms> <packet name> <bytes>
//   <the message's bytes>
//   ...
//
// Each message's bytes are followed by a line feed. Times never go back; a packet name is one of the
// server's packets (packet_table.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct recorded_packet {
    uint64_t at_ms = 0;
    std::string name;
    std::string payload;
};

struct session_recording {
    std::vector<recorded_packet> packets;
    // A recording whose writer stopped in the middle of a packet (killed, a full disk) keeps the
    // packets before it; this says where it was cut ("packet 9 (line 30): the file ends inside its
    // 512 bytes"), empty for a whole recording.
    std::string cut_short;
};

inline constexpr std::string_view recording_header = "# quorvane recording ";
inline constexpr int recording_version = 1;
// One message's bytes, at most (the framer's own bound is lower).
inline constexpr size_t max_recorded_payload = 16u << 20;

// The first line of a recording file.
std::string recording_header_line();
// One packet as the file holds it (appended after the header line).
std::string recording_record(const recorded_packet& packet);
// False with `error` naming where and why ("packet 3 (line 7): 'ship_move' is not a packet the game
// server sends"); `out` is then left empty. A file that ends inside its last packet is read up to
// that packet, with `cut_short` set.
bool read_session_recording(std::string_view text, session_recording* out, std::string* error);
