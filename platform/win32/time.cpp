// Windows edition of platform/time.h: the performance counter for ticks, the C runtime's secure
// variants for calendar time.

#include "platform/time.h"

#include <windows.h>

#include <cstring>
#include <ctime>

namespace {

// The counter's frequency is fixed at boot; read it once.
LONGLONG counter_frequency() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER value;
        return QueryPerformanceFrequency(&value) && value.QuadPart > 0 ? value.QuadPart : 0;
    }();
    return frequency;
}

}  // namespace

uint32_t platform_tick_ms() {
    // GetTickCount's steps are the scheduler's (10-16 ms); the performance counter gives whole
    // milliseconds, and the same 32-bit wrap as the original tick counter.
    LONGLONG frequency = counter_frequency();
    LARGE_INTEGER now;
    if (frequency == 0 || !QueryPerformanceCounter(&now))
        return static_cast<uint32_t>(GetTickCount64());
    unsigned long long whole = static_cast<unsigned long long>(now.QuadPart / frequency);
    unsigned long long part = static_cast<unsigned long long>(now.QuadPart % frequency);
    return static_cast<uint32_t>(whole * 1000ull + part * 1000ull / static_cast<unsigned long long>(frequency));
}

int64_t platform_wall_seconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

void platform_sleep_ms(int ms) {
    if (ms > 0)
        Sleep(static_cast<DWORD>(ms));
}

bool platform_local_time(int64_t seconds, struct tm* out) {
    time_t t = static_cast<time_t>(seconds);
    return out && localtime_s(out, &t) == 0;
}

bool platform_utc_time(int64_t seconds, struct tm* out) {
    time_t t = static_cast<time_t>(seconds);
    return out && gmtime_s(out, &t) == 0;
}

bool platform_ctime_text(int64_t seconds, char* buffer, size_t size) {
    if (!buffer || size < 26)
        return false;
    struct tm broken;
    if (!platform_local_time(seconds, &broken))
        return false;
    char text[64];
    if (asctime_s(text, sizeof text, &broken) != 0)
        return false;
    if (std::strlen(text) + 1 > size)
        return false;
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return true;
}
