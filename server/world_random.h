#pragma once
// Deterministic hashing and a small generator for the world. Everything in the universe is derived from
// (seed, coordinates) so any piece can be regenerated on demand and two servers with the same seed agree.
#include <cstdint>

inline uint64_t world_mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

inline uint64_t world_hash(uint64_t seed, int64_t a, int64_t b = 0, int64_t c = 0, int64_t d = 0) {
    uint64_t h = world_mix(seed);
    h = world_mix(h ^ static_cast<uint64_t>(a));
    h = world_mix(h ^ static_cast<uint64_t>(b));
    h = world_mix(h ^ static_cast<uint64_t>(c));
    return world_mix(h ^ static_cast<uint64_t>(d));
}

class world_rng {
  public:
    explicit world_rng(uint64_t seed) : state(seed) {}
    uint64_t next() { return world_mix(state++); }
    // Uniform integer in [0, range); 0 for a range of 0 or less.
    int below(int range) { return range <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(range)); }
    // Uniform double in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double low, double high) { return low + (high - low) * unit(); }

  private:
    uint64_t state;
};

// FNV-1a, so text-keyed parts of the world do not depend on the standard library's hash.
inline uint64_t world_hash_text(const char* text) {
    uint64_t h = 1469598103934665603ULL;
    for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 1099511628211ULL;
    return h;
}
