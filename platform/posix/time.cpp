/*
 * Reads the POSIX clocks and sleeps, and converts seconds to broken-down time and ctime-style text
 * through the reentrant C calls.
 */
#include "platform/time.h"

#include <time.h>
#include <cerrno>
#include <cstring>

uint32_t platform_tick_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic seconds and nanoseconds as whole milliseconds; the cast below keeps the low 32
    // bits, so 4294967301 ms reads as 5.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

int64_t platform_wall_seconds() {
    return static_cast<int64_t>(time(nullptr));
}

void platform_sleep_ms(int ms) {
    if (ms <= 0)
        return;
    struct timespec wanted;
    wanted.tv_sec = ms / 1000;
    // For 1500 ms: tv_sec 1, tv_nsec 500000000.
    wanted.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // nanosleep writes the unslept remainder back into wanted, so a retry after a signal sleeps
    // only what is left.
    while (nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
    }
}

bool platform_local_time(int64_t seconds, struct tm* out) {
    time_t t = static_cast<time_t>(seconds);
    return out && localtime_r(&t, out) != nullptr;
}

bool platform_utc_time(int64_t seconds, struct tm* out) {
    time_t t = static_cast<time_t>(seconds);
    return out && gmtime_r(&t, out) != nullptr;
}

bool platform_ctime_text(int64_t seconds, char* buffer, size_t size) {
    // The asctime form needs 26 bytes with its line end and terminator, so smaller buffers are
    // refused at once.
    if (!buffer || size < 26)
        return false;
    struct tm broken;
    if (!platform_local_time(seconds, &broken))
        return false;
    char text[64];
    if (!asctime_r(&broken, text))
        return false;
    // The text is built in a local buffer and copied only when it fits whole, so a failure leaves
    // buffer untouched.
    if (strlen(text) + 1 > size)
        return false;
    strcpy(buffer, text);
    return true;
}
