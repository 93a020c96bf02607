/*
 * Checks that a masked line keeps the typed bytes as its secret while showing one star per
 * character. A table of edits drives it, and each edit runs on a fresh line.
 */
#include "text/masked_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(masked_line, keeps_the_secret_and_shows_a_star_a_character) {
    struct edit_case {
        const char* name;
        std::function<void(masked_line&)> edit;
        std::string secret;
        std::string shown;
    };
    const std::vector<edit_case> cases = {
        {"typed letters", [](masked_line& l) { l.append("se"), l.append("cret"); }, "secret", "******"},
        {"backspace takes a whole character",
         [](masked_line& l) { l.append("p\xC3\xA4\xE2\x82\xAC"), l.remove_last_character(); },
         "p\xC3\xA4",
         "**"},
        {"backspace on nothing", [](masked_line& l) { l.remove_last_character(); }, "", ""},
        {"a pasted line end is dropped", [](masked_line& l) { l.append("ab\r\ncd\n"); }, "abcd", "****"},
        {"set replaces", [](masked_line& l) { l.append("old"), l.set("x"); }, "x", "*"},
    };
    // Each case starts from a new, empty line so no edit carries into the next, and the case name
    // labels any failure.
    for (const edit_case& c : cases) {
        masked_line line;
        c.edit(line);
        EXPECT_EQ(line.secret(), c.secret) << c.name;
        EXPECT_EQ(line.shown(), c.shown) << c.name;
    }
}
