#pragma once
// Raw output handles for the debug log: standard output and the log file.

#include <cstddef>

// The handle of standard output, or -1 when the process has none.
int platform_stdout_handle();

// Opens a log file for writing: created when missing, never truncated, writing starts at offset 0;
// other processes may write to it too. Returns the handle, or -1.
int platform_open_log(const char* name);

// Writes the whole block with one OS write call; false when the call fails or writes less.
bool platform_write(int handle, const void* data, size_t size);

// Closes a handle from platform_open_log (standard output is never closed).
void platform_close(int handle);
