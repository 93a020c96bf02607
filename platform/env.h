#pragma once
// Environment variables.

#include <string>

// True when the variable is set (even to an empty value); its value goes to `out` when given.
bool platform_getenv(const char* name, std::string* out);

// Tests and start-up code only: set or remove a variable of this process.
bool platform_setenv(const char* name, const char* value);
bool platform_unsetenv(const char* name);
