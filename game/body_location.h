#pragma once
// Where a star system, a body in it or a starport is: the parsed form of a location text.
//
// Text form (what the server sends): "u%d %d %d" with universe, system x and y, then " %d" per orbit
// index from the system centre outwards, at most six; "i0" is the uninitialised location. An orbit
// index of 0 (or any negative one) ends the path; every entry after the first negative one is -1, so
// two locations are the same place exactly when their fields are equal.
//
// Limits: x and y must fit in 32 bits, the universe in 0..255 and an orbit index in -128..127; a
// number that does not fit, or junk glued to a number, makes the text unparsable.

#include <cstdint>
#include <string>

constexpr int BODY_ORBIT_DEPTH = 6;

struct body_location {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t universe = 0;
    uint8_t is_uninitialized = 1;
    int8_t orbit_path[BODY_ORBIT_DEPTH] = {-1, -1, -1, -1, -1, -1};

    // Parses the text form. False (and the uninitialised location) when it does not parse.
    bool parse(const char* text);
    // Appends the text form ("i0" when uninitialised).
    void append_text(std::string& out) const;
    std::string text() const;
    // "12, -5 orbit 3 1", or "(uninitialized location)".
    std::string display_text() const;

    // Number of orbit indices before the end of the path.
    int depth() const;
    bool same_system(const body_location& other) const {
        return x == other.x && y == other.y && universe == other.universe;
    }
    // True when `child`'s path is this path plus exactly one more index, in the same system.
    bool is_parent_of(const body_location& child) const;
    // Orbit order: true only when both paths have the same length and differ in their last index
    // alone, and this one's last index is the smaller.
    bool orbits_before(const body_location& other) const;
    // The location one step towards the centre; false for a system centre (empty path).
    bool parent_location(body_location* out) const;

    bool operator==(const body_location& other) const;
};

struct body_location_hash {
    size_t operator()(const body_location& location) const;
};
