// The options every Quorvane program answers alike, before it does anything else: "--help" prints the
// program's usage and "--version" its name and release, both on standard output, and the program then
// ends with status 0.
#pragma once

#include <cstdio>

// The release of this tree (the project's version in the top CMakeLists.txt), e.g. "0.1.0".
const char* quorvane_release();

enum class standard_option { none, help, version };

// The first "--help" or "--version" among the arguments after the program's name.
standard_option find_standard_option(int argc, const char* const* argv);

// Writes the answer to the first standard option to `out`: the usage text followed by the two
// standard options' lines, or "PROGRAM (Quorvane) RELEASE". True when there was one.
bool answer_standard_option(int argc, const char* const* argv, const char* program, const char* usage,
                            FILE* out = stdout);
