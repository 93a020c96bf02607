// UTF-8 as the client's text carries it: strict decoding (no overlong forms, no surrogates, nothing
// above U+10FFFF), the cells a character takes on a fixed-pitch row, and the repair of byte strings
// from outside (invalid bytes become ".").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

// The length of the sequence a byte starts: 1 for ASCII, 2 to 4 for a lead byte, 0 for a byte that
// starts nothing (a continuation byte, C0, C1, F5 to FF).
inline int sequence_length(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 0;
}

inline bool is_continuation(uint8_t c) {
    return (c & 0xC0) == 0x80;
}

// Whether `second` may follow `lead` (the ranges that keep out overlong forms, surrogates and code
// points above U+10FFFF).
inline bool second_byte_ok(uint8_t lead, uint8_t second) {
    switch (lead) {
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return is_continuation(second);
    }
}

struct decoded {
    uint32_t code_point = 0;
    int length = 1;      // bytes taken: the sequence, or 1 for an invalid byte
    bool valid = false;  // false: the byte at the start is not a whole valid sequence
};

// The character at p (n bytes readable, n > 0).
inline decoded decode(const uint8_t* p, size_t n) {
    const uint8_t lead = p[0];
    if (lead < 0x80)
        return decoded{lead, 1, true};
    const int length = sequence_length(lead);
    if (length == 0 || size_t(length) > n || !second_byte_ok(lead, p[1]))
        return decoded{lead, 1, false};
    uint32_t cp = lead & (0x7F >> length);
    cp = (cp << 6) | (p[1] & 0x3F);
    for (int i = 2; i < length; ++i) {
        if (!is_continuation(p[i]))
            return decoded{lead, 1, false};
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return decoded{cp, length, true};
}

inline decoded decode(std::string_view text, size_t at) {
    return decode(reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at);
}

// Cells a character takes: 0 for combining marks and other zero-width characters (drawn over the
// character before them), 2 for East Asian wide and full-width characters and emoji, else 1.
int cells(uint32_t code_point);

// Valid sequences kept, every other byte >= 128 replaced by "." (all of them when `dots` is set).
std::string repaired(std::string_view bytes, bool dots = false);
// Whether repaired() would change nothing.
bool is_valid(std::string_view bytes);

// Appends the code point to a wide string (a surrogate pair where wchar_t has 16 bits).
void append_wide(std::wstring& out, uint32_t code_point);
// UTF-8 to a wide string; a byte that starts no valid sequence becomes the character of its value.
std::wstring to_wide(std::string_view bytes);

// Where the character at `at` ends, with the zero-width marks that follow it (they belong to it:
// selecting a letter takes its accent along).
size_t cluster_end(std::string_view text, size_t at);

// The longest prefix of at most `limit` bytes that does not end inside a sequence.
size_t whole_prefix(std::string_view bytes, size_t limit);

}  // namespace utf8
