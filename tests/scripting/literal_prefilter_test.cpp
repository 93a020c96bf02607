// The triggers' prefilter: the literal bytes read from a pattern are ones every match contains (so no
// trigger that would match is ever skipped), and the scanner finds exactly the needles a line holds.
#include "scripting/literal_prefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/script_regex.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

TEST(literal_prefilter, reads_the_longest_required_run_or_nothing_when_unsure) {
    struct literal_case {
        const char* pattern;
        const char* literal;
    } cases[] = {
        {"^(\\w+) attacks you with (?:a|an) weapon", " attacks you wit"},  // 16 bytes at most
        {"\\bdistress beacon (\\d+) from", "distress beacon "},
        {"Starwind", "Starwind"},
        {"colou?r of the sky", "r of the sky"},  // the optional 'u' and what came before split
        {"abcd*efgh", "efgh"},                   // 'd' may be absent
        {"abcde+fg", "abcde"},                   // 'e' at least once
        {"ab{2,3}cdef", "cdef"},
        {"xyz{abc}", "abc}"},  // not a quantifier: literal text
        {"a\\.b\\.c\\.d", "a.b.c.d"},
        {"cargo [0-9]+ tonnes", " tonnes"},
        {"[]abc] tons", " tons"},
        {"this|that thing", ""},  // top-level alternation
        {"(?i)starwind", ""},     // options
        {"\\Qa.b\\E", ""},
        {"\\x{41}BCD", ""},
        {"ab", ""},                                    // too short to help
        {"caf\xc3\xa9? au lait", " au lait"},          // a whole UTF-8 letter is optional
        {"0123456789abcdefghij", "0123456789abcdef"},  // a prefix of a long run
        {"a*?bcd", "bcd"},
        {"(unclosed", ""},
        // Constructs that change how the rest reads, or that the reader does not follow: nothing.
        {"\\N{U+0041}BCD", ""},
        {"\\101bcde", ""},          // an octal 'A', not a back reference and "01bcde"
        {"(?x)a b c d e", ""},      // extended mode: the blanks are not in the subject
        {"(a(?x) #)\nb)cdef", ""},  // a comment hides a parenthesis
        {"(a\\Q)\\E)cdefg", ""},    // quoting hides one too
        {"ab(?#c)defg", ""},
        {"(*UCP)abcdef", ""},
        {"(?C1)abcdef", ""},
        {"(?i:x)abcdef", ""},
        {"ab{ 2 }cdef", "cdef"},  // a quantifier for newer PCRE2, text for older: counted on by neither
        {"\\Nabcd", "abcd"},      // \N alone is any character but a newline
    };
    for (const auto& c : cases) EXPECT_EQ(required_literal(c.pattern), c.literal) << c.pattern;
}

TEST(literal_prefilter, never_skips_a_pattern_that_matches) {
    const char* patterns[] = {"colou?r of",    "ab{2,3}cd",     "abcde+fg", "x*yz+w",        "[]x]yz",
                              "a\\+b+c",       "caf\xc3\xa9?s", "ab{0}cde", "hello\\bworld", "q{1,}rst",
                              "\\N{U+0041}BC", "\\101bc",       "x\\12yz"};
    const char* subjects[] = {"color of",  "colour of", "abbcd",        "abbbcd", "abcdefg",
                              "abcdeeefg", "yzzw",      "xyzzzw",       "]yz",    "xyz",
                              "a+bbc",     "cafs",      "caf\xc3\xa9s", "acde",   "hello world",
                              "qqrst",     "rst",       "ABC",          "Abc",    "x\nyz"};
    for (const char* pattern : patterns) {
        script_regex regex(pattern);
        ASSERT_TRUE(regex.valid()) << pattern;
        const std::string literal = required_literal(pattern);
        for (const char* subject : subjects)
            if (regex.match(subject, nullptr) == script_match_result::matched) {
                EXPECT_NE(std::string(subject).find(literal), std::string::npos)
                    << pattern << " on " << subject;
            }
    }
}

TEST(literal_prefilter, the_scanner_finds_every_needle_a_line_holds) {
    literal_scanner scanner;
    const std::vector<std::string> needles = {"he", "she", "his", "hers", "she", "ushe", "xyz"};
    scanner.build(needles);
    struct scan_case {
        const char* text;
        std::vector<char> found;
    } cases[] = {
        {"ushers", {1, 1, 0, 1, 1, 1, 0}}, {"this", {0, 0, 1, 0, 0, 0, 0}},   {"", {0, 0, 0, 0, 0, 0, 0}},
        {"xyzhe", {1, 0, 0, 0, 0, 0, 1}},  {"HE SHE", {0, 0, 0, 0, 0, 0, 0}},
    };
    std::vector<char> found;
    for (const auto& c : cases) {
        scanner.scan(c.text, &found);
        EXPECT_EQ(found, c.found) << c.text;
    }
}

class prefiltered_triggers : public scripting_fixture {};

TEST_F(prefiltered_triggers, triggers_still_fire_after_triggers_come_and_go) {
    start();
    std::string error;
    trigger_options highlight;
    highlight.highlight = "red";
    ASSERT_TRUE(core.triggers.add("Starwind", highlight, &error));
    EXPECT_EQ(core.process_line(received_line::from_raw("the Starwind docks")).highlights.size(), 1u);
    trigger_options send;
    send.send = "flee";
    ASSERT_TRUE(core.triggers.add("^(\\w+) attacks you", send, &error));
    ASSERT_TRUE(core.triggers.add("pirates? ahead", send, &error));
    core.process_line(received_line::from_raw("Vex attacks you"));
    core.process_line(received_line::from_raw("pirate ahead"));
    core.process_line(received_line::from_raw("nothing here"));
    EXPECT_EQ(port.sent, (std::vector<std::string>{"flee", "flee"}));
    core.triggers.remove("Starwind");
    EXPECT_TRUE(core.process_line(received_line::from_raw("the Starwind docks")).highlights.empty());
    core.process_line(received_line::from_raw("Kor attacks you"));
    EXPECT_EQ(port.sent.size(), 3u);
}

}  // namespace
