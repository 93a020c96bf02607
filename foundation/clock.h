#pragma once
// The program's clock: monotonic milliseconds that follow the wall clock without jumping, plus a
// test clock that replaces it so that time-outs, stalls and timers can be tested without sleeping.

#include <cstdint>

class string_buffer;

// Milliseconds, never smaller than the previous result.
uint64_t get_time_ms();
uint64_t get_time_seconds();  // get_time_ms() / 1000
uint64_t get_time_usec();     // get_time_ms() * 1000

// Real sleeps, also while the test clock is set.
void velk_sleep_ms(int ms);
void velk_sleep_seconds(int seconds);

// Appends the C library's text form of `seconds` without its line end ("ctime_s() failed" when the
// conversion fails).
void append_time_text(string_buffer& out, int64_t seconds);

// The clock algorithm itself, fed with readings of the tick counter and the wall clock; the
// process-wide clock is one instance fed by the platform. Offset starts at wall*1000 - tick + 500,
// follows tick wraps, and drifts toward the wall clock by at most 5 ms per reading.
class velk_ms_clock {
  public:
    uint64_t read(uint32_t tick_ms, int64_t wall_seconds);

  private:
    bool started_ = false;
    int64_t offset_ = 0;
    uint32_t last_tick_ = 0;
    uint64_t last_result_ = 0;
};

// Test clock. While it is set, get_time_ms() returns exactly its value (and log timestamps use it
// as wall time). Setting it never moves the real clock.
void velk_test_clock_set_ms(uint64_t ms);
void velk_test_clock_advance_ms(uint64_t ms);
void velk_test_clock_release();
bool velk_test_clock_active();
