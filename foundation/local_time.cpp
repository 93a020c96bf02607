/*
 * Turns a seconds count into local date or clock text through platform_local_time, and writes a
 * fixed placeholder into the buffer when the conversion fails, so the buffer holds printable text
 * either way.
 */
#include "foundation/local_time.h"

#include <cstdio>
#include <ctime>

#include "platform/time.h"

bool local_date_text(int64_t seconds, char* buffer, size_t size) {
    struct tm local {};
    if (!platform_local_time(seconds, &local)) {
        std::snprintf(buffer, size, "unknown-date");
        return false;
    }
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; snprintf cuts the text to fit
    // `size`.
    std::snprintf(buffer, size, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return true;
}

bool local_time_of_day_text(int64_t seconds, char* buffer, size_t size) {
    struct tm local {};
    if (!platform_local_time(seconds, &local)) {
        std::snprintf(buffer, size, "--:--");
        return false;
    }
    std::snprintf(buffer, size, "%02d:%02d", local.tm_hour, local.tm_min);
    return true;
}
