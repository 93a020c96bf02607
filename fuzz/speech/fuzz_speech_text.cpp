// Received bytes on their way to the speech server: the line splitter keeps its length limit and
// gives the same lines however the bytes are cut, and speakable_text gives valid UTF-8 without
// control bytes within its limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "speech/speech_text.h"

namespace {

// The splitter's line length limit; every line it gives back is checked against it below.
constexpr size_t keep_bytes = 300;

bool valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Sequence length from the lead byte: below 0x80 is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4; a continuation byte or 0xF8 and above gives 0 and fails. For 0xC3, 0xC3
        // >> 5 is 6, so 2.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::vector<std::string> split(speech_notation notation, std::string_view bytes, size_t piece) {
    speech_line_splitter splitter(notation, keep_bytes);
    std::vector<std::string> lines;
    // Feeds the bytes in pieces of the given size; substr shortens the last one, and a piece
    // larger than the input feeds it all in one call.
    for (size_t at = 0; at < bytes.size(); at += piece) {
        std::string_view part = bytes.substr(at, piece);
        splitter.feed(part.data(), part.size(), &lines);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    speech_notation notation = data[0] & 1 ? speech_notation::tilde : speech_notation::ansi;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> whole = split(notation, bytes, bytes.size() + 1);
    // The same bytes cut into pieces of 1 to 5 bytes (size 12 gives 3) must give the same lines as
    // the one whole feed.
    if (split(notation, bytes, 1 + size % 5) != whole)
        __builtin_trap();
    // Spoken limit from 1 to 200 bytes.
    size_t limit = 1 + data[0] % 200;
    for (const std::string& line : whole) {
        if (line.size() > keep_bytes)
            __builtin_trap();
        std::string spoken = speakable_text(line, limit);
        if (spoken.size() > limit || !valid_utf8(spoken))
            __builtin_trap();
        for (char c : spoken)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                __builtin_trap();
    }
    return 0;
}
