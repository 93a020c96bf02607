/*
 * Reads and writes the text form of a body's place, "u<universe> <x> <y>" followed by orbit
 * indexes, with "i0" for a location that was never set, and answers the orbit-tree questions the
 * body cache links with. An orbit path ends at its first negative entry and parse pads with -1
 * after it, so equality, hashing and the depth-based relations agree on where a path stops.
 */
#include "game/body_location.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads one whitespace-delimited integer in [low, high]. False when there is none or it is malformed
// or out of range; `*at` moves past it. `*none` tells "nothing left" apart from "malformed".
bool read_number(const char** at, long low, long high, long* value, bool* none) {
    const char* p = *at;
    while (*p && is_blank(*p)) p++;
    *none = (*p == '\0');
    if (*none)
        return false;
    // Only a digit, or a sign with a digit right after it, may start a number, so a lone "+" or
    // "-" counts as malformed.
    if (!std::isdigit(static_cast<unsigned char>(*p)) &&
        !((*p == '-' || *p == '+') && std::isdigit(static_cast<unsigned char>(p[1]))))
        return false;
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(p, &end, 10);
    if (errno == ERANGE || number < low || number > high)
        return false;
    // The number must end at whitespace or at the end of the text, so "12ab" is malformed.
    if (*end && !is_blank(*end))
        return false;
    *value = number;
    *at = end;
    return true;
}

}  // namespace

// The location is reset first, so every failed parse leaves a default-constructed location.
bool body_location::parse(const char* text) {
    *this = body_location();
    if (!text)
        return false;
    // "i0" is the form append_text writes for an uninitialized location, and it parses back to the
    // default.
    if (text[0] == 'i' && text[1] == '0')
        return true;
    body_location parsed;
    const char* at = text;
    if (*at == 'u')
        at++;
    long universe_value = 0, x_value = 0, y_value = 0;
    bool none = false;
    if (!read_number(&at, 0, 255, &universe_value, &none) ||
        !read_number(&at, INT32_MIN, INT32_MAX, &x_value, &none) ||
        !read_number(&at, INT32_MIN, INT32_MAX, &y_value, &none))
        return false;
    parsed.universe = static_cast<uint8_t>(universe_value);
    parsed.x = static_cast<int32_t>(x_value);
    parsed.y = static_cast<int32_t>(y_value);
    parsed.is_uninitialized = 0;
    bool ended = false;
    // Example: "u3 10 -4 2 5" gives path [2, 5, -1, ...]; "u3 10 -4 2 0 7" gives [2, -1, ...],
    // since an index of 0 or less ends the path and later indexes are read but dropped. Text after
    // BODY_ORBIT_DEPTH indexes is not read.
    for (int i = 0; i < BODY_ORBIT_DEPTH; i++) {
        long index = 0;
        if (!read_number(&at, INT8_MIN, INT8_MAX, &index, &none)) {
            if (none)
                break;
            return false;
        }
        if (index <= 0)
            ended = true;
        parsed.orbit_path[i] = ended ? -1 : static_cast<int8_t>(index);
    }
    *this = parsed;
    return true;
}

void body_location::append_text(std::string& out) const {
    if (is_uninitialized) {
        out += "i0";
        return;
    }
    char number[48];
    std::snprintf(number, sizeof number, "u%d %d %d", universe, x, y);
    out += number;
    for (int i = 0; i < depth(); i++) {
        std::snprintf(number, sizeof number, " %d", orbit_path[i]);
        out += number;
    }
}

std::string body_location::text() const {
    std::string out;
    append_text(out);
    return out;
}

std::string body_location::display_text() const {
    if (is_uninitialized)
        return "(uninitialized location)";
    char number[48];
    std::snprintf(number, sizeof number, "%d, %d", x, y);
    std::string out = number;
    if (depth() > 0)
        out += " orbit";
    for (int i = 0; i < depth(); i++) {
        std::snprintf(number, sizeof number, " %d", orbit_path[i]);
        out += number;
    }
    return out;
}

int body_location::depth() const {
    int n = 0;
    while (n < BODY_ORBIT_DEPTH && orbit_path[n] >= 0) n++;
    return n;
}

bool body_location::is_parent_of(const body_location& child) const {
    if (!same_system(child))
        return false;
    int n = depth();
    if (child.depth() != n + 1)
        return false;
    return std::memcmp(orbit_path, child.orbit_path, static_cast<size_t>(n)) == 0;
}

bool body_location::orbits_before(const body_location& other) const {
    if (!same_system(other))
        return false;
    int n = depth();
    if (n == 0 || other.depth() != n)
        return false;
    // Both paths must share every index but the last, meaning the same parent; the last index then
    // decides the order.
    if (std::memcmp(orbit_path, other.orbit_path, static_cast<size_t>(n - 1)) != 0)
        return false;
    return orbit_path[n - 1] < other.orbit_path[n - 1];
}

bool body_location::parent_location(body_location* out) const {
    int n = depth();
    if (is_uninitialized || n == 0)
        return false;
    *out = *this;
    // Example: path [2, 5] gives the parent path [2], where the new -1 ends it.
    out->orbit_path[n - 1] = -1;
    return true;
}

bool body_location::operator==(const body_location& other) const {
    // The whole path array is compared, padding included, so two locations are equal only when
    // their -1 padding matches too.
    return x == other.x && y == other.y && universe == other.universe &&
           is_uninitialized == other.is_uninitialized &&
           std::memcmp(orbit_path, other.orbit_path, sizeof orbit_path) == 0;
}

size_t body_location_hash::operator()(const body_location& location) const {
    uint64_t h = static_cast<uint32_t>(location.x);
    h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(location.y);
    h = h * 0x9E3779B97F4A7C15ull + location.universe;
    // Each index is read as unsigned, so the -1 padding mixes in as 255.
    for (int8_t index : location.orbit_path) h = h * 31 + static_cast<uint8_t>(index);
    return static_cast<size_t>(h ^ (h >> 29));
}
