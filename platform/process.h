#pragma once
// Processes: this process's id and arguments, and whether a process recorded earlier still runs.

#include <cstdint>
#include <string>
#include <vector>

int platform_process_id();

// The start time of process `pid` in the system's own units (stable for the life of the process,
// different for a later process that reuses the id); false when no such process runs.
bool platform_process_start_time(int pid, uint64_t* start);

// The processor time this process has used so far, user and system together, in seconds.
double platform_process_cpu_seconds();

// The full path of this process's executable; false when the system does not tell.
bool platform_executable_path(std::string* out);

// Runs the program argv[0] (looked up on PATH) with the rest of argv as its arguments, with no input
// and its output discarded, and waits up to timeout_ms for it to end. Its exit status, or -1 when it
// could not start, was ended by a signal or is still running at the time limit (it is left to run).
int platform_run_program(const std::vector<std::string>& argv, int timeout_ms);

// Calls `handler` when the process is asked to stop: SIGINT and SIGTERM on POSIX; Ctrl+C, Ctrl+Break
// and the console closing on Windows. It may run in a signal handler or on a thread of the system's,
// so it only sets a flag (a volatile std::sig_atomic_t) that the main loop reads.
void platform_on_stop_request(void (*handler)());

// For tests that freeze a server: `handler(true)` on SIGUSR1, `handler(false)` on SIGUSR2, with the
// same limits as above. False where the system has no such signals (Windows).
bool platform_on_pause_signals(void (*handler)(bool paused));

// This process's command-line arguments in UTF-8, the program's name first. POSIX hands main() the
// bytes as they are; Windows hands it the local code page, so the wide command line is read there.
std::vector<std::string> platform_arguments(int argc, char** argv);
