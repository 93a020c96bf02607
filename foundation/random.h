#pragma once
// Lag-8 multiply-with-carry random generator. Every instance starts from the same built-in state;
// the process-wide instance is seeded from the system's entropy when it is first used, which is at
// program start (before the configuration can ask it for a uuid).

#include <cstdint>

class string_buffer;

class Random {
  public:
    Random();

    // One generator step: the next 32-bit output.
    uint32_t next();
    // An integer from 1 to range (1 for a range of 1 or less).
    int rnd(int range);
    // A value in [0, 1).
    double uniform();
    // Appends n characters from "0"-"9" and "a"-"v".
    void base32_text(string_buffer& out, int n);
    // Appends n characters of the uuid alphabet (digits and lower-case letters without "h", "j",
    // "s" and without a doubled "g").
    void uuid_text(string_buffer& out, int n);
    // Back to the built-in initial state.
    void reset();
    // Mixes one value into the state (eight LCG steps XOR-ed into the words, then eight steps).
    void seed(uint32_t value);
    // Seeds from get_time_usec() and then the tick counter, byte by byte.
    void seed_from_clock();
    // Seeds from the clock and then 32 bytes of the system's entropy; false (with a log line) when
    // the system gave none, in which case the clock alone seeded it.
    bool seed_from_entropy();

  private:
    void seed_bytes(const uint8_t bytes[16]);

    uint32_t state_[8];
    int index_ = 0;
    uint32_t carry_ = 0;
    uint32_t initial_state_[8];
    int initial_index_ = 0;
    uint32_t initial_carry_ = 0;
};

// The process-wide generator (main thread only), seeded with seed_from_entropy() on first use.
Random& velk_random();
