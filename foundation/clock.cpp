/*
 * Supplies the process's millisecond time from a 32-bit tick counter steered toward the wall
 * clock, or a fixed test value while the test clock is set. get_time_ms checks the test flag first
 * and otherwise reads the shared velk_ms_clock under a mutex; the second and microsecond forms are
 * derived from it.
 */
#include "foundation/clock.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "foundation/string_buffer.h"
#include "foundation/test_resets.h"
#include "platform/time.h"

namespace {

constexpr uint32_t wrap_threshold = 2000000000u;

// The tick counter is read from worker threads too (posting events), so the state is locked.
std::mutex clock_mutex;
velk_ms_clock process_clock;

std::atomic<bool> test_clock_active{false};
std::atomic<uint64_t> test_clock_ms{0};

}  // namespace

uint64_t velk_ms_clock::read(uint32_t tick_ms, int64_t wall_seconds) {
    if (!started_) {
        // The first reading places the result in the middle of the current wall second. For
        // example, wall 100 s and tick 7000 ms give offset 93500 and a result of 100500.
        offset_ = wall_seconds * 1000 - static_cast<int64_t>(tick_ms) + 500;
        last_tick_ = tick_ms;
        started_ = true;
    }
    // A tick below 2,000,000,000 after one above it is taken as a wrap of the 32-bit counter, so
    // 2^32 ms are added to the offset.
    if (tick_ms < wrap_threshold && last_tick_ > wrap_threshold)
        offset_ += int64_t{1} << 32;
    last_tick_ = tick_ms;
    int64_t candidate = static_cast<int64_t>(tick_ms) + offset_;
    int64_t candidate_seconds = candidate / 1000;
    // Whole seconds are compared; when the candidate's second lags or leads the wall second, the
    // offset moves by 5 ms per reading, so any gap closes gradually instead of jumping.
    if (candidate_seconds < wall_seconds) {
        offset_ += 5;
        candidate += 5;
    } else if (candidate_seconds > wall_seconds) {
        offset_ -= 5;
        candidate -= 5;
    }
    if (candidate < 0)
        candidate = 0;
    // A backward correction never lowers the result; it holds the previous value until the tick
    // catches up.
    if (static_cast<uint64_t>(candidate) < last_result_)
        return last_result_;
    last_result_ = static_cast<uint64_t>(candidate);
    return last_result_;
}

uint64_t get_time_ms() {
    if (test_clock_active.load(std::memory_order_acquire))
        return test_clock_ms.load();
    std::lock_guard<std::mutex> hold(clock_mutex);
    return process_clock.read(platform_tick_ms(), platform_wall_seconds());
}

uint64_t get_time_seconds() {
    return get_time_ms() / 1000;
}

uint64_t get_time_usec() {
    return get_time_ms() * 1000;
}

void velk_sleep_ms(int ms) {
    platform_sleep_ms(ms);
}

void velk_sleep_seconds(int seconds) {
    if (seconds > 0)
        platform_sleep_ms(seconds * 1000);
}

void append_time_text(string_buffer& out, int64_t seconds) {
    char text[64];
    if (!platform_ctime_text(seconds, text, sizeof text)) {
        out.append("ctime_s() failed");
        return;
    }
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) n--;
    out.append(text, n);
}

void velk_test_clock_set_ms(uint64_t ms) {
    test_clock_ms = ms;
    // The value is stored before the flag is released, so a reader that sees the flag with acquire
    // also sees this value.
    test_clock_active.store(true, std::memory_order_release);
}

void velk_test_clock_advance_ms(uint64_t ms) {
    test_clock_ms += ms;
}

void velk_test_clock_release() {
    test_clock_active.store(false, std::memory_order_release);
}

bool velk_test_clock_active() {
    return test_clock_active.load();
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
[[maybe_unused]] const bool test_clock_reset_registered =
    register_reset_for_tests(reset_layer::foundation, "test_clock", &velk_test_clock_release);
}  // namespace
