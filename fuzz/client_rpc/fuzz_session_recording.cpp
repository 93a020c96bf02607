// The recording reader (quorvane --replay) over arbitrary bytes: a refusal says why and keeps
// nothing; a file cut inside its last packet keeps the packets before; what it accepts has only the server's packet names, times that never go back, and is
// written back and read again to the same packets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client_rpc/packet_table.h"
#include "client_rpc/session_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    session_recording recording;
    std::string error;
    if (!read_session_recording(text, &recording, &error)) {
        if (error.empty() || !recording.packets.empty())
            abort();
        return 0;
    }
    std::string written = recording_header_line();
    uint64_t last = 0;
    for (const recorded_packet& packet : recording.packets) {
        if (find_packet_row(packet.name.c_str()) == nullptr || packet.at_ms < last)
            abort();
        last = packet.at_ms;
        written += recording_record(packet);
    }
    session_recording again;
    if (!read_session_recording(written, &again, &error) || again.packets.size() != recording.packets.size() ||
        !again.cut_short.empty())
        abort();
    for (size_t i = 0; i < again.packets.size(); ++i)
        if (again.packets[i].at_ms != recording.packets[i].at_ms || again.packets[i].name != recording.packets[i].name ||
            again.packets[i].payload != recording.packets[i].payload)
            abort();
    return 0;
}
