// What a speech server sends: the reply parser stays within its limits however the bytes come and
// however they are cut, and cutting them differently never changes what it makes of them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "speech/ssip_reply.h"

namespace {

struct outcome {
    std::vector<ssip_reply> replies;
    bool failed = false;
};

// Feeds the bytes in pieces, taking every finished reply after each piece and trapping if one
// breaks a limit: a code outside 100 to 999, too many data lines, a line too long or too many
// voice names.
outcome parse(std::string_view bytes, size_t piece) {
    outcome out;
    ssip_reply_parser parser;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        parser.feed(bytes.substr(at, piece));
        ssip_reply reply;
        while (parser.next(&reply)) {
            if (reply.code < 100 || reply.code > 999 || reply.data.size() >= ssip_max_reply_lines)
                __builtin_trap();
            for (const std::string& line : reply.data)
                if (line.size() >= ssip_max_line_bytes)
                    __builtin_trap();
            if (ssip_voice_names(reply).size() > ssip_max_voices)
                __builtin_trap();
            out.replies.push_back(std::move(reply));
        }
    }
    // The failure state is read once all bytes are in, and a failure must carry an error text.
    out.failed = parser.failed();
    if (out.failed && parser.error().empty())
        __builtin_trap();
    return out;
}

// Outcomes match when both failed or neither did, and their replies agree in number and in code,
// text and data, pair by pair.
bool same(const outcome& a, const outcome& b) {
    if (a.failed != b.failed || a.replies.size() != b.replies.size())
        return false;
    for (size_t i = 0; i < a.replies.size(); ++i) {
        const ssip_reply& x = a.replies[i];
        const ssip_reply& y = b.replies[i];
        if (x.code != y.code || x.text != y.text || x.data != y.data)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    outcome whole = parse(bytes, bytes.size() + 1);
    // One feed of everything against pieces of 1 to 7 bytes; a size of 10 gives pieces of 4.
    outcome cut = parse(bytes, 1 + size % 7);
    if (!same(whole, cut))
        __builtin_trap();
    return 0;
}
