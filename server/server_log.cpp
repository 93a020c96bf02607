/*
 * Two printf-style sinks: events are formatted, stamped with UTC wall time and printed to standard
 * output unless silenced, and errors are formatted and passed to library_code_notify as soft
 * failures of the server module.
 */
#include "server/server_log.h"

#include "foundation/log.h"
#include "platform/time.h"

#include <cstdio>
#include <ctime>

namespace {
bool quiet_events = false;
}

void server_log_set_quiet(bool quiet) {
    quiet_events = quiet;
}

void server_log_event(const char* fmt, ...) {
    if (quiet_events)
        return;
    // Messages longer than 1023 bytes are cut off by vsnprintf.
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::tm parts{};
    platform_utc_time(platform_wall_seconds(), &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    std::printf("%s %s\n", stamp, text);
    std::fflush(stdout);
}

void server_log_error(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    library_code_notify(text, NOTIFY_SOFTFAIL, MODULE_SERVER_MAIN);
}
