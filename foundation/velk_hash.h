#pragma once
// The hash functions of the framework's hash containers (32-bit unsigned arithmetic).

#include <cstddef>
#include <cstdint>

// h += h << 10 is h * 1025 and h += h << 15 is h * 32769 (mod 2^32); the multiplications are fewer
// instructions, which lets more independent look-ups overlap their cache misses.
inline uint32_t velk_hash_mix(uint32_t h, uint8_t b) {
    h += b;
    h *= 1025u;
    h ^= h >> 6;
    return h;
}

inline uint32_t velk_hash_finish(uint32_t h) {
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return h;
}

// One-at-a-time hash of n bytes, seeded with n.
inline uint32_t velk_one_at_a_time_hash(const void* data, size_t n) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t h = static_cast<uint32_t>(n) + 0x5D3B915Du;
    for (size_t i = 0; i < n; i++) h = velk_hash_mix(h, bytes[i]);
    return velk_hash_finish(h);
}

// Hash of a pointer. Pointers are 8 bytes here, so instead of the one-at-a-time hash of a 32-bit
// pointer's 4 bytes the whole value goes through the 64-bit finaliser of MurmurHash3, cut to 32
// bits: it spreads heap addresses as evenly, and its few instructions let independent look-ups
// overlap their cache misses (the byte-wise hash made a look-up about 1.5 times slower).
inline uint32_t velk_pointer_hash(const void* p) {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// Text hash: each character, then the four bytes of the length (lowest first). The length of the
// text goes to `length_out` when given.
inline uint32_t velk_text_hash(const char* text, size_t* length_out = nullptr) {
    uint32_t h = 0x5D3B915Du;
    size_t n = 0;
    for (; text[n]; n++) h = velk_hash_mix(h, static_cast<uint8_t>(text[n]));
    uint32_t len = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; i++) h = velk_hash_mix(h, static_cast<uint8_t>(len >> (8 * i)));
    if (length_out)
        *length_out = n;
    return velk_hash_finish(h);
}

inline uint32_t velk_intmap_hash(int32_t key) {
    return 2023197172u - static_cast<uint32_t>(key) * 554899859u;
}

inline uint32_t velk_coord_hash(int32_t x, int32_t y, int32_t z) {
    uint32_t h = (static_cast<uint32_t>(x) ^ 0x6026B8A4u) * 1025u + 114444603u;
    h = ((h ^ (h >> 6)) + (static_cast<uint32_t>(y) ^ 0x48C35AE3u)) * 1025u;
    h = ((h ^ (h >> 6)) + (static_cast<uint32_t>(z) ^ 0x89A09372u)) * 1025u;
    h ^= h >> 6;
    return velk_hash_finish(h);
}
