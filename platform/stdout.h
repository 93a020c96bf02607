#pragma once
// Raw output handles for the debug log: standard output and the log file.

#include <cstddef>

// The handle of standard output, or -1 when the process has none.
int platform_stdout_handle();
// The same for standard error.
int platform_stderr_handle();

// When standard error is a file, makes every later write to it go to the file's end, so that two
// processes sharing it do not write over each other; nothing for a terminal or a pipe.
void platform_stderr_append();

// Opens a log file for writing, created when missing; other processes may write to it too. `fresh`
// empties it first; otherwise every write goes to its end, so that nothing already in it is
// overwritten. Returns the handle, or -1.
int platform_open_log(const char* name, bool fresh);

// Writes the whole block with one OS write call; false when the call fails or writes less.
bool platform_write(int handle, const void* data, size_t size);

// Closes a handle from platform_open_log (standard output is never closed).
void platform_close(int handle);
