#pragma once
// Standard input as the terminal tools read it: without blocking, and with the terminal's echo
// switched off while a password is typed.

#include <cstddef>

// True when standard input is an interactive terminal (a console on Windows).
bool platform_stdin_is_terminal();

// Turns the terminal's echo of typed characters on or off; nothing when standard input is not a
// terminal.
void platform_stdin_set_echo(bool on);

// Reads what standard input holds now, without waiting: the number of bytes read, 0 at the end of
// the input (or when it failed), -1 when nothing is there yet.
int platform_stdin_read_available(void* buffer, size_t size);
