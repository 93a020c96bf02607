/*
 * Checks body_location: parsing the text form "u<universe> x y" followed by up to six orbit
 * indices, writing it back with text(), showing it with display_text(), and the parent and
 * orbit-order relations. A failed parse leaves the uninitialised form "i0". The tables pin the
 * ranges: x and y take any 32-bit value, the universe stops at 255, and an orbit index at 127.
 */
#include "game/body_location.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct parse_case {
    const char* text;
    bool parses;
    const char* text_form;  // after a round trip
    const char* display;
};

// Each row gives the input, whether it parses, the text form after a round trip and the display
// form. A 0 or negative index ends the path and the rest is ignored, as is anything after six
// indices. A leading blank or junk glued to a number refuses the whole text.
const parse_case parse_cases[] = {
    {"u1 8 8", true, "u1 8 8", "8, 8"},
    {"u1 12 -5 3 1", true, "u1 12 -5 3 1", "12, -5 orbit 3 1"},
    {"2 -3 4 1", true, "u2 -3 4 1", "-3, 4 orbit 1"},  // the u is optional
    {"i0", true, "i0", "(uninitialized location)"},
    {"i0 junk", true, "i0", "(uninitialized location)"},
    {"u1 8 8 3 0 5", true, "u1 8 8 3", "8, 8 orbit 3"},   // 0 ends the path
    {"u1 8 8 2 -4 5", true, "u1 8 8 2", "8, 8 orbit 2"},  // so does a negative index
    {"u1 8 8 1 2 3 4 5 6 7 junk", true, "u1 8 8 1 2 3 4 5 6",
     "8, 8 orbit 1 2 3 4 5 6"},                                 // after six: ignored
    {"  u1\t8\n8  ", false, "i0", "(uninitialized location)"},  // the u must come first
    {"u1\t8\n8  3 ", true, "u1 8 8 3", "8, 8 orbit 3"},
    {"u1 -2147483648 2147483647", true, "u1 -2147483648 2147483647", "-2147483648, 2147483647"},
    {"u1 2147483648 0", false, "i0", "(uninitialized location)"},  // x beyond 32 bits
    {"u256 1 1", false, "i0", "(uninitialized location)"},         // universe beyond 8 bits
    {"u1 8 8 128", false, "i0", "(uninitialized location)"},       // orbit index beyond 8 bits
    {"u1 8", false, "i0", "(uninitialized location)"},
    {"", false, "i0", "(uninitialized location)"},
    {"u1 8 8 3x", false, "i0", "(uninitialized location)"},  // junk glued to a number
    {"u1 8x 8", false, "i0", "(uninitialized location)"},
    {"u1 8 8 - 3", false, "i0", "(uninitialized location)"},
    {"\xff\xfe u1 8 8", false, "i0", "(uninitialized location)"},
};

TEST(body_location_test, parses_and_formats_the_text_and_display_forms) {
    for (const parse_case& c : parse_cases) {
        body_location location;
        // x is set first, so each failed parse must reset the location instead of leaving the
        // stale value behind.
        location.x = 99;
        EXPECT_EQ(location.parse(c.text), c.parses) << c.text;
        EXPECT_EQ(location.text(), c.text_form) << c.text;
        EXPECT_EQ(location.display_text(), c.display) << c.text;
    }
}

TEST(body_location_test, a_text_of_ten_thousand_characters_parses_without_reading_past_its_end) {
    std::string digits = "u1 8 8 3 " + std::string(10000, '7');
    body_location location;
    // 10,000 digits overflow the index range and are refused; the scan must stay within the
    // string.
    EXPECT_FALSE(location.parse(digits.c_str()));
    std::string blanks = "u1 8 8" + std::string(10000, ' ');
    EXPECT_TRUE(location.parse(blanks.c_str()));
    // Trailing blanks after the three numbers are accepted and add no orbit index.
    EXPECT_EQ(location.depth(), 0);
    EXPECT_FALSE(location.parse(nullptr));
}

// Parses `text` and fails the test if it is refused, so relation cases start from valid locations.
body_location at(const char* text) {
    body_location location;
    EXPECT_TRUE(location.parse(text)) << text;
    return location;
}

// is_parent_of holds only when b is exactly one index deeper than a, on the same path, in the same
// universe and system. orbits_before holds only for two paths of equal length that differ just in
// the last index, with a's index smaller; two system centres are never ordered.
TEST(body_location_test, parent_and_orbit_order_need_the_same_system) {
    struct relation_case {
        const char* a;
        const char* b;
        bool a_parent_of_b;
        bool a_before_b;
    } cases[] = {
        {"u1 8 8", "u1 8 8 3", true, false},
        {"u1 8 8 3", "u1 8 8 3 1", true, false},
        {"u1 8 8", "u1 8 8 3 1", false, false},    // two steps away
        {"u1 8 8 3", "u1 8 8 4 1", false, false},  // another branch
        {"u1 8 8", "u2 8 8 3", false, false},      // another universe
        {"u1 8 8 2", "u1 8 8 3", false, true},
        {"u1 8 8 3", "u1 8 8 2", false, false},
        {"u1 8 8 3", "u1 8 8 3", false, false},
        {"u1 8 8 1 2", "u1 8 8 2 3", false, false},  // differ before the last index
        {"u1 8 8 2", "u1 8 8 3 1", false, false},    // different lengths
        {"u1 8 8", "u1 8 8", false, false},          // system centres have no order
        {"u1 8 8 2", "u1 9 8 3", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(at(c.a).is_parent_of(at(c.b)), c.a_parent_of_b) << c.a << " / " << c.b;
        EXPECT_EQ(at(c.a).orbits_before(at(c.b)), c.a_before_b) << c.a << " / " << c.b;
    }
}

}  // namespace
