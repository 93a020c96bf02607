/*
 * Checks that velk_safe_relative_name accepts only relative names made of forward-slash parts,
 * refusing empty names, leading slashes, drive letters, backslashes, a part equal to "..", and
 * embedded NUL bytes, while dots inside a part such as "..hidden" or a "." part are accepted.
 */
#include "foundation/velk_safe_relative_name.h"

#include <gtest/gtest.h>

#include <string>

TEST(safe_relative_name, OnlyPlainRelativeNamesPass) {
    struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"ui/beep.ogg", true},
        {"a b/c..d.ogg", true},
        {"..hidden", true},
        {"x/./y", true},
        {"", false},
        {"/etc/passwd", false},
        {"C:/x", false},
        {"c:x", false},
        {"a\\b", false},
        {"..", false},
        {"a/../b", false},
        {"a/..", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& test : cases) {
        // The size is passed so the name with an embedded NUL is checked in full instead of ending
        // at the NUL.
        EXPECT_EQ(velk_safe_relative_name(test.name.data(), test.name.size()), test.safe) << test.name;
    }
}
