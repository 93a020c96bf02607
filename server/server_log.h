#pragma once
// The server's own log lines: connection events go to standard output (one line each, timestamped);
// errors go through the framework's notify entry so they carry the server module code.
#include <cstdarg>

void server_log_event(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void server_log_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Tests silence the event lines.
void server_log_set_quiet(bool quiet);
