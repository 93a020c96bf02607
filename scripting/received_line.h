#pragma once
// A received line as the triggers see it: the plain text (colour codes removed) and, for every plain
// byte, where it sits in the raw text, so a highlight found in the plain text can be placed on the
// raw text across colour changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct received_line {
    std::string plain;
    // raw_offset[i] is the raw byte offset of plain[i]; raw_offset[plain.size()] is the raw length.
    std::vector<uint32_t> raw_offset;
    // The raw text from_raw read (a view: valid while the caller's text is), for colour conditions.
    std::string_view raw;

    // A plain line with no colour codes (raw == plain).
    static received_line from_plain(std::string_view text);
    // Removes ANSI escape sequences (ESC '[' parameters final-byte, and lone ESC x pairs) and
    // tilde colour codes ("~" followed by one character; "~~" is a literal tilde).
    static received_line from_raw(std::string_view raw, bool tilde_codes = false);
    // The same plain text without the offsets, for readers that place nothing back in the raw line.
    static std::string plain_text(std::string_view raw, bool tilde_codes = false);

    // The raw range [begin, end) covering the plain range [plain_begin, plain_end).
    std::pair<uint32_t, uint32_t> raw_range(size_t plain_begin, size_t plain_end) const;
};
