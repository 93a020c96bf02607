// Eight bytes at a time over plain text: the ingest path spends most of its time finding the few
// bytes it must treat specially, and a word-wide test skips the rest without a table look-up each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velk_byte_scan {

constexpr uint64_t ones = 0x0101010101010101ull;
constexpr uint64_t highs = 0x8080808080808080ull;

inline uint64_t load8(const unsigned char* p) {
    uint64_t x;
    memcpy(&x, p, 8);
    return x;
}

// Non-zero when some byte of x is below n (0 < n <= 128).
inline uint64_t any_below(uint64_t x, unsigned n) { return (x - ones * n) & ~x & highs; }

// Non-zero when some byte of x is 127 or above.
inline uint64_t any_from_127(uint64_t x) { return ((x + ones) | x) & highs; }

// First position in [p, end) whose byte is not printable (32-126), or a position no more than
// seven bytes before it; the caller finishes byte by byte.
inline const unsigned char* skip_printable(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        uint64_t x = load8(p);
        if (any_below(x, 32) | any_from_127(x)) break;
        p += 8;
    }
    return p;
}

// The same for "not a control byte" (32 and above).
inline const unsigned char* skip_non_control(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        if (any_below(load8(p), 32)) break;
        p += 8;
    }
    return p;
}

}  // namespace velk_byte_scan
