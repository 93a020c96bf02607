/*
 * Thin wrappers over the C environment calls that refuse a null name or value; platform_setenv
 * always replaces an existing value, and platform_getenv with a null out only tests that the name
 * is set.
 */
#include "platform/env.h"

#include <cstdlib>

bool platform_getenv(const char* name, std::string* out) {
    if (!name)
        return false;
    const char* value = getenv(name);
    if (!value)
        return false;
    if (out)
        *out = value;
    return true;
}

bool platform_setenv(const char* name, const char* value) {
    return name && value && setenv(name, value, 1) == 0;
}

bool platform_unsetenv(const char* name) {
    return name && unsetenv(name) == 0;
}
