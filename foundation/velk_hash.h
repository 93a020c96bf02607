#pragma once
// The hash functions of the framework's hash containers (32-bit unsigned arithmetic).
//
// Keys of the integer, text and coordinate containers come from the game server, and with a fixed
// hash and linear probing a server could pick keys that share a home slot and make every store and
// look-up walk one long cluster. So those hashes take a seed that each container draws from the
// process's random seed when it is made (velk_hash_seed()): the slot of a key cannot be known
// outside the process. Seed 0 gives the unseeded text and one-at-a-time hashes.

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

// The process's hash seed: random, drawn once at first use (never 0).
uint64_t velk_hash_seed();

// MurmurHash3's 64-bit finaliser: a bijection whose every output bit depends on every input bit.
inline uint64_t velk_hash_mix64(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// Text hash: each character, then the four bytes of the length (lowest first), starting from a
// state the seed changes. The length of the text goes to `length_out` when given.
inline uint32_t velk_text_hash(const char* text, size_t* length_out = nullptr, uint64_t seed = 0) {
    uint32_t h = 0x5D3B915Du ^ static_cast<uint32_t>(seed);
    size_t n = 0;
    for (; text[n]; n++) h = velk_hash_mix(h, static_cast<uint8_t>(text[n]));
    uint32_t len = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; i++) h = velk_hash_mix(h, static_cast<uint8_t>(len >> (8 * i)));
    if (length_out)
        *length_out = n;
    h = velk_hash_finish(h);
    // The seed's other half goes through a full mix, so texts that share a slot for one seed
    // do not for another.
    return seed == 0 ? h : static_cast<uint32_t>(velk_hash_mix64(h ^ (seed & 0xffffffff00000000ull)));
}

// Integer keys: a multiplicative hash would keep keys that agree in their low bits in one cluster
// whatever the seed, so the key and the seed go through a full mix.
inline uint32_t velk_intmap_hash(int32_t key, uint64_t seed) {
    return static_cast<uint32_t>(velk_hash_mix64(static_cast<uint64_t>(static_cast<uint32_t>(key)) ^ seed));
}

inline uint32_t velk_coord_hash(int32_t x, int32_t y, int32_t z, uint64_t seed) {
    const uint64_t xy = static_cast<uint64_t>(static_cast<uint32_t>(x)) |
                        static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32;
    const uint64_t h = velk_hash_mix64(xy ^ seed);
    return static_cast<uint32_t>(
        velk_hash_mix64(h ^ static_cast<uint64_t>(static_cast<uint32_t>(z)) * 0x9E3779B97F4A7C15ull));
}
