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

inline void store8(unsigned char* p, uint64_t x) {
    memcpy(p, &x, 8);
}

// memcpy for the short runs of game text (a few words between colour changes): whole words and one
// overlapping last word instead of the library's branches on every size class.
inline void copy_bytes(void* to, const void* from, size_t n) {
    auto* dst = static_cast<unsigned char*>(to);
    auto* src = static_cast<const unsigned char*>(from);
    if (n < 8 || n > 64) {
        memcpy(dst, src, n);
        return;
    }
    uint64_t last = load8(src + n - 8);
    for (size_t i = 0; i + 8 < n; i += 8) store8(dst + i, load8(src + i));
    store8(dst + n - 8, last);
}

// Non-zero when some byte of x is below n (0 < n <= 128).
inline uint64_t any_below(uint64_t x, unsigned n) {
    return (x - ones * n) & ~x & highs;
}

// Non-zero when some byte of x is 127 or above.
inline uint64_t any_from_127(uint64_t x) {
    return ((x + ones) | x) & highs;
}

// First byte in [p, end) for which the word test `flags` (one of the above) holds, or end. The
// lowest flagged byte of a word is always a true one (borrows and carries only run upwards), so
// the answer is exact; `begin` <= p starts bytes already known to pass, which lets a short tail
// be read as the last whole word before `end`.
template <typename Flags>
inline const unsigned char* find_flagged(const unsigned char* begin, const unsigned char* p,
                                         const unsigned char* end, Flags flags) {
    while (end - p >= 8) {
        if (uint64_t mask = flags(load8(p)))
            return p + (__builtin_ctzll(mask) >> 3);
        p += 8;
    }
    if (p == end)
        return end;
    if (end - begin < 8) {
        while (p < end && !flags(uint64_t(*p) * ones)) ++p;
        return p;
    }
    const unsigned char* word = end - 8;
    uint64_t mask = flags(load8(word)) & (~uint64_t(0) << ((p - word) * 8));
    return mask ? word + (__builtin_ctzll(mask) >> 3) : end;
}

// Bytes of the form 10xxxxxx (UTF-8 continuation bytes) in [p, p + n).
inline size_t count_continuations(const unsigned char* p, size_t n) {
    size_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t x = load8(p + i);
        // The top bit set and the next one clear (the shift never carries into another byte's top).
        count += size_t(__builtin_popcountll(x & ~(x << 1) & highs));
    }
    for (; i < n; ++i) count += (p[i] & 0xC0) == 0x80;
    return count;
}

// The first byte that is not printable (32-126).
inline const unsigned char* find_unprintable(const unsigned char* p, const unsigned char* end) {
    return find_flagged(p, p, end, [](uint64_t x) { return any_below(x, 32) | any_from_127(x); });
}

// The first control byte (below 32).
inline const unsigned char* find_control(const unsigned char* p, const unsigned char* end) {
    return find_flagged(p, p, end, [](uint64_t x) { return any_below(x, 32); });
}

}  // namespace velk_byte_scan
