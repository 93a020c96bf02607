/*
 * Checks a name before it is joined to a directory. Whole-name tests for empty, absolute and
 * drive-letter names come first. One pass over the bytes then refuses NUL and backslash, and
 * splits on '/' to refuse any component that is exactly "..". The first failing test sets *why.
 */
#include "foundation/velk_safe_relative_name.h"

#include <cstring>

namespace {

bool refuse(const char** why, const char* reason) {
    if (why != nullptr) {
        *why = reason;
    }
    return false;
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool velk_safe_relative_name(const char* name, size_t length, const char** why) {
    if (name == nullptr || length == 0) {
        return refuse(why, "empty name");
    }
    if (name[0] == '/') {
        return refuse(why, "absolute path");
    }
    if (length >= 2 && is_letter(name[0]) && name[1] == ':') {
        return refuse(why, "drive letter");
    }
    size_t component_start = 0;
    // The loop runs up to i == length so that the last component, which has no trailing '/', is
    // checked too. For "a/.." it ends at i = 4 with component_start 2, so the length is 2 and the
    // name is refused.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && name[i] == '\0') {
            return refuse(why, "NUL byte");
        }
        if (i < length && name[i] == '\\') {
            return refuse(why, "backslash");
        }
        if (i == length || name[i] == '/') {
            if (i - component_start == 2 && name[component_start] == '.' &&
                name[component_start + 1] == '.') {
                return refuse(why, "'..' component");
            }
            component_start = i + 1;
        }
    }
    return true;
}

bool velk_safe_relative_name(const char* name, const char** why) {
    // With this overload the NUL test never fails, because strlen stops at the first NUL.
    return velk_safe_relative_name(name, name == nullptr ? 0 : std::strlen(name), why);
}
