/*
 * Writes and reads the recording text format: a header line ending in a version number, then for
 * each packet a line "MS NAME BYTES" followed by exactly BYTES payload bytes and a line feed. On a
 * hard error reading clears the output and returns false with a message. A file that ends partway
 * through a record keeps the packets read so far, sets cut_short and still returns true.
 */
#include "client_rpc/session_recording.h"

#include <charconv>

#include "client_rpc/packet_table.h"

namespace {

template <typename Number>
bool read_number(std::string_view digits, Number* out) {
    // More than 19 digits is refused before parsing; from_chars reports values that do not fit
    // Number, and the end check rejects trailing characters such as "12x".
    if (digits.empty() || digits.size() > 19)
        return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *out);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::string recording_header_line() {
    return std::string(recording_header) + std::to_string(recording_version) + "\n";
}

std::string recording_record(const recorded_packet& packet) {
    // For example, at 1500 ms, name kvp and payload "abc", the record is "1500 kvp 3\nabc\n".
    return std::to_string(packet.at_ms) + " " + packet.name + " " + std::to_string(packet.payload.size()) + "\n" +
           packet.payload + "\n";
}

bool read_session_recording(std::string_view text, session_recording* out, std::string* error) {
    out->packets.clear();
    out->cut_short.clear();
    size_t line_number = 1;
    // Clears both outputs so that a false return never leaves a partial packet list behind.
    auto fail = [&](const std::string& why) {
        out->packets.clear();
        out->cut_short.clear();
        if (error)
            *error = why;
        return false;
    };
    const size_t first_end = text.find('\n');
    const std::string_view first = text.substr(0, first_end);
    if (first_end == std::string_view::npos || first.substr(0, recording_header.size()) != recording_header)
        return fail("line 1: not a quorvane recording (it does not begin with \"" + std::string(recording_header) +
                    "\")");
    int version = 0;
    if (!read_number(first.substr(recording_header.size()), &version) || version < 1)
        return fail("line 1: not a version number: '" + std::string(first.substr(recording_header.size(), 20)) + "'");
    if (version > recording_version)
        return fail("line 1: a recording of version " + std::to_string(version) +
                    ", newer than this client plays (" + std::to_string(recording_version) + ")");
    size_t at = first_end + 1;
    uint64_t last_ms = 0;
    while (at < text.size()) {
        ++line_number;
        const std::string where =
            "packet " + std::to_string(out->packets.size() + 1) + " (line " + std::to_string(line_number) + "): ";
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            out->cut_short = where + "the file ends inside the packet's line";
            return true;
        }
        const std::string_view line = text.substr(at, end - at);
        const size_t space1 = line.find(' ');
        const size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
        recorded_packet packet;
        size_t size = 0;
        // The line needs exactly two spaces, so a name cannot contain a space; both numbers must
        // parse in full.
        if (space2 == std::string_view::npos || line.find(' ', space2 + 1) != std::string_view::npos ||
            !read_number(line.substr(0, space1), &packet.at_ms) ||
            !read_number(line.substr(space2 + 1), &size))
            return fail(where + "'" + std::string(line.substr(0, 80)) + "' is not \"MS NAME BYTES\"");
        packet.name = std::string(line.substr(space1 + 1, space2 - space1 - 1));
        if (packet.at_ms < last_ms)
            return fail(where + "its time goes back (" + std::to_string(packet.at_ms) + " ms after " +
                        std::to_string(last_ms) + " ms)");
        const packet_row* row = find_packet_row(packet.name.c_str());
        // find_packet_row compares as the channel does; the exact comparison here also requires
        // the recorded spelling to be the row's own.
        if (packet.name.empty() || row == nullptr || packet.name != row->name)
            return fail(where + "'" + packet.name.substr(0, 40) + "' is not a packet the game server sends");
        if (size > max_recorded_payload)
            return fail(where + "a message of " + std::to_string(size) + " bytes, more than 16 MiB");
        at = end + 1;
        // The payload needs size bytes plus a line feed; for example, with 10 bytes left and size
        // 10, there is no room for the line feed, so the recording is marked cut short.
        if (size >= text.size() - at) {
            out->cut_short = where + "the file ends inside its " + std::to_string(size) + " bytes";
            return true;
        }
        if (text[at + size] != '\n')
            return fail(where + "its " + std::to_string(size) + " bytes are not followed by a line feed (is the size wrong?)");
        packet.payload.assign(text.substr(at, size));
        // Line feeds inside the payload are counted so that later error messages give the right
        // line.
        for (char c : packet.payload) line_number += c == '\n';
        ++line_number;
        at += size + 1;
        // Equal times are allowed; only a time earlier than the previous packet's fails.
        last_ms = packet.at_ms;
        out->packets.push_back(std::move(packet));
    }
    return true;
}
