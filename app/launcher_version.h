// What the launcher said about itself on the command line; shown by the version screen.
#pragma once

constexpr int LAUNCHER_VERSION_MAX = 256;
extern char launcher_version[LAUNCHER_VERSION_MAX + 1];

// Reads the command line (argument 0 is the executable) and logs each argument at level 2 and above.
void parse_command_line(int argc, const char* const* argv);
