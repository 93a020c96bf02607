#pragma once
// Clock primitives of the operating system. The foundation's clock (foundation/clock.h) builds the
// program's monotonic millisecond time on top of these; nothing else should read them directly.

#include <cstddef>
#include <cstdint>
#include <ctime>

// The system's millisecond tick counter. It is 32 bits wide and wraps after about 49.7 days.
uint32_t platform_tick_ms();

// Wall clock in whole seconds since the epoch.
int64_t platform_wall_seconds();

void platform_sleep_ms(int ms);

// Local broken-down time of `seconds`; false when the conversion fails.
bool platform_local_time(int64_t seconds, struct tm* out);
// The same time broken down in UTC.
bool platform_utc_time(int64_t seconds, struct tm* out);

// The C library's text form of `seconds` (as ctime gives it, including its line end).
// False when the conversion fails or `size` is too small.
bool platform_ctime_text(int64_t seconds, char* buffer, size_t size);
