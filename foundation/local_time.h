#pragma once
// Local calendar and clock texts of the program's time (session-log file names, channel time stamps).

#include <cstddef>
#include <cstdint>

// "yyyy-mm-dd" of `seconds` in local time; false (and "unknown-date") when the conversion fails.
bool local_date_text(int64_t seconds, char* buffer, size_t size);
// "hh:mm" of `seconds` in local time; false (and "--:--") when the conversion fails.
bool local_time_of_day_text(int64_t seconds, char* buffer, size_t size);
