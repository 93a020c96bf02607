// The triggers' prefilter: the literal bytes read from a pattern are ones every match contains (so no
// trigger that would match is ever skipped), and the scanner finds exactly the needles a line holds.
#include "scripting/literal_prefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/script_regex.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

// required_literal gives the longest run of bytes that every match must contain, cut to 16 bytes,
// or "" when the pattern uses a construct the reader does not follow. Runs split around anything
// optional or repeated: "abcd*efgh" leaves "abc" and "efgh", and the longer one wins. A kept run
// needs three bytes: "ab" gives nothing, while "a*?bcd" gives "bcd".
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
    // Each case passes its pattern to required_literal and checks the run it returns.
    for (const auto& c : cases) EXPECT_EQ(required_literal(c.pattern), c.literal) << c.pattern;
    // Every run, not only the longest.
    EXPECT_EQ(required_runs("cargo line \\d+7 of"), (std::vector<std::string>{"cargo line ", "7 of"}));
    EXPECT_EQ(required_runs("^(\\w+) tells you, '(.*)'$"), (std::vector<std::string>{" tells you, '"}));
    EXPECT_EQ(required_runs("colou?r of the sky"), (std::vector<std::string>{"colo", "r of the sky"}));
    // An alternation at the top level gives no runs at all, because each branch could match
    // without the other's text.
    EXPECT_EQ(required_runs("this|that thing"), (std::vector<std::string>{}));
}

// A soundness check. For every pattern and every subject that PCRE2 matches, the literal must
// appear in the subject, so the prefilter never drops a real match. An empty literal always
// passes, because find("") returns 0.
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

// "she" is given twice. Each needle index gets its own flag, so found holds one entry per needle,
// in the order of the needles. Matching is exact on case, so "HE SHE" finds nothing. The same
// found vector is reused for every scan, and each scan overwrites it.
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
    // Needles in sets: a set is found when any of its needles is (or all, for the last two sets
    // here), the same needle may be in two.
    scanner.build({"he", "she", "his", "xyz", "she", "abc", "she", "def", "abc", "abc"},
                  {0, 0, 1, 2, 2, 3, 3, 3, 4, 4}, {0, 0, 0, 1, 1});
    struct set_case {
        const char* text;
        std::vector<char> found;
    } set_cases[] = {{"ushers", {1, 0, 1, 0, 0}},  {"this", {0, 1, 0, 0, 0}},
                     {"he xyz", {1, 0, 1, 0, 0}},  {"", {0, 0, 0, 0, 0}},
                     {"abc she", {1, 0, 1, 0, 1}}, {"def abc she", {1, 0, 1, 1, 1}}};
    for (const auto& c : set_cases) {
        scanner.scan(c.text, &found);
        EXPECT_EQ(found, c.found) << c.text;
    }
}

// read_plain_literal accepts only plain text, with an optional (?i) at the front, a ^ before the
// text, a $ after it, and escaped punctuation. It returns the text and those three flags. Caseless
// text is refused when any letter could match a non-ASCII character. A $ or ^ in the middle is
// refused, and so are a trailing backslash and a raw newline.
TEST(plain_literal_test, reads_only_patterns_that_are_plain_text) {
    struct read_case {
        const char* pattern;
        bool read;
        const char* text;
        bool at_start, at_end, caseless;
    } cases[] = {
        {"Starwind", true, "Starwind", false, false, false},
        {"^Hull breach", true, "Hull breach", true, false, false},
        {"docked.$", false, "", false, false, false},  // '.' is any character
        {"docked\\.$", true, "docked.", false, true, false},
        {"^You are hungry\\.$", true, "You are hungry.", true, true, false},
        {"(?i)pirate ahead", true, "pirate ahead", false, false, true},
        {"(?i)^DANGER", true, "DANGER", true, false, true},
        {"(?i)sensors", false, "", false, false, false},  // 's' also matches the long s in UTF mode
        {"(?i)kor", false, "", false, false, false},      // 'k' also matches the Kelvin sign
        {"(?i)caf\xc3\xa9", false, "", false, false, false},
        {"caf\xc3\xa9 au lait", true, "caf\xc3\xa9 au lait", false, false, false},
        {"50% off \\(today\\)", true, "50% off (today)", false, false, false},
        {"a$b", false, "", false, false, false},
        {"a^b", false, "", false, false, false},
        {"^", false, "", false, false, false},
        {"^$", false, "", false, false, false},
        {"", false, "", false, false, false},
        {"tells you\\", false, "", false, false, false},
        {"\\d credits", false, "", false, false, false},
        {"\\Qa.b\\E", false, "", false, false, false},
        {"a{2}", false, "", false, false, false},
        {"xyz{abc}", false, "", false, false, false},  // text to PCRE2, but not read here
        {"one|two", false, "", false, false, false},
        {"colou?r", false, "", false, false, false},
        {"(?i:x)abc", false, "", false, false, false},
        {"(?x)a b", false, "", false, false, false},
        {"line\none", false, "", false, false, false},
    };
    for (const auto& c : cases) {
        plain_literal literal;
        ASSERT_EQ(read_plain_literal(c.pattern, &literal), c.read) << c.pattern;
        // When a pattern is refused, its other fields are not compared.
        if (!c.read)
            continue;
        EXPECT_EQ(literal.text, c.text) << c.pattern;
        EXPECT_EQ(literal.at_start, c.at_start) << c.pattern;
        EXPECT_EQ(literal.at_end, c.at_end) << c.pattern;
        EXPECT_EQ(literal.caseless, c.caseless) << c.pattern;
    }
}

// For every pattern that is read as plain, literal.find must agree with PCRE2 on whether the
// subject matches and where the first match starts. The subjects include cut-off UTF-8 bytes
// before "abc", raw high bytes, and trailing newlines: "abc\n" against "abc\n\n" tests how at_end
// follows PCRE2 on a final newline.
TEST(plain_literal_test, finds_the_first_match_pcre2_finds) {
    const char* patterns[] = {"abc",       "^abc",      "abc$",  "^abc$",     "(?i)abc",       "(?i)^AbC",
                              "(?i)abc$",  "(?i)^abc$", "a\\.b", "a.b\\$",    "caf\xc3\xa9",   "^caf\xc3\xa9",
                              "\xc3\xa9$", "\xff\xfe",  "x y",   "(?i)[OOC]", "(?i)\\[ooc\\]", "\\[OOC\\] "};
    const char* subjects[] = {"abc",
                              "xabc",
                              "abcx",
                              "ABC",
                              "xAbCx",
                              "abcabc",
                              "ab",
                              "",
                              "abc\n",
                              "abc\n\n",
                              "\nabc",
                              "ABC\n",
                              "a.b",
                              "a.b$ a.b$",
                              "axb",
                              "caf\xc3\xa9",
                              "un caf\xc3\xa9",
                              "caf\xc3\xa9\n",
                              "\xc3"
                              "abc",
                              "\xe2\x82"
                              "abc",
                              "\x80"
                              "abc",
                              "ab\xc3"
                              "abc",
                              "\xff\xfe",
                              "x\xff\xfe",
                              "x y",
                              "x  y",
                              "[ooc] hi",
                              "[OOC] hi",
                              "\xc3\xa9",
                              "caf\xc3\xa9\xc3\xa9"};
    for (const char* pattern : patterns) {
        script_regex regex(pattern);
        ASSERT_TRUE(regex.valid()) << pattern;
        plain_literal literal;
        if (!read_plain_literal(pattern, &literal))
            continue;  // "(?i)[OOC]" is a class: not read, as it should not be
        for (const char* subject : subjects) {
            script_match match;
            const bool pcre2_found = regex.match(subject, &match) == script_match_result::matched;
            const size_t at = literal.find(subject);
            ASSERT_EQ(at != std::string_view::npos, pcre2_found) << pattern << " on " << subject;
            if (pcre2_found) {
                // A plain pattern has no capture groups, so the match holds only group 0. Its
                // start and end must equal at and at plus the text's length.
                EXPECT_EQ(match.groups.size(), 1u) << pattern;
                EXPECT_EQ(match.groups[0], std::make_pair(at, at + literal.text.size()))
                    << pattern << " on " << subject;
            }
        }
    }
}

// read_line_start gives the text that every match of an anchored pattern begins with. It stops
// before any byte that may be absent or may repeat into what follows. "^abc?d" gives "ab"; "^ab+c"
// also gives "ab", because another "b" may follow. "^ab*c" gives only "a". A start with no letters
// is compared exactly, even under (?i).
TEST(plain_literal_test, a_line_start_is_read_only_where_every_match_begins_with_it) {
    struct start_case {
        const char* pattern;
        const char* start;  // "" for none
        bool caseless;
    } cases[] = {
        {"^You receive (\\d+) credits", "You receive ", false},
        {"(?i)^\\[(?:ooc|chat)\\] (\\w+)", "[", false},  // no letter: compared exactly
        {"(?i)^hello sir", "hello ", true},              // 's' stops a caseless start
        {"^abc?d", "ab", false},
        {"^ab+c", "ab", false},
        {"^ab*c", "a", false},
        {"^ab{0}c", "a", false},
        {"^a\\.?b", "a", false},
        {"^caf\xc3\xa9?", "caf", false},
        {"^\\d+ coins", "", false},
        {"^abc|def", "", false},  // the anchor holds for one branch only
        {"^(a|b)c", "", false},
        {"^a[|]b", "a", false},
        {"abc", "", false},
        {"^(?i)abc", "", false},
        {"(?x)^a b", "", false},
        {"^\\Qa|b\\E", "", false},
    };
    for (const auto& c : cases) {
        plain_literal start;
        const bool read = read_line_start(c.pattern, &start);
        // A "" start in a case means the pattern must not be read.
        EXPECT_EQ(read, *c.start != '\0') << c.pattern;
        if (!read)
            continue;
        EXPECT_EQ(start.text, c.start) << c.pattern;
        EXPECT_EQ(start.caseless, c.caseless) << c.pattern;
    }
    // Every line such a pattern matches begins with its start.
    const char* subjects[] = {"abd",
                              "abcd",
                              "aabc",
                              "abbbc",
                              "ac",
                              "a.b",
                              "ab",
                              "caf",
                              "cafe",
                              "caf\xc3\xa9s",
                              "[OOC] bob",
                              "[ooc] x",
                              "HELLO SIR",
                              "hello \xc5\xbfir",
                              "You receive 3 credits",
                              "def",
                              "a|b"};
    // Each start that is read is checked against PCRE2: every subject the pattern matches must
    // have the start at offset 0.
    for (const auto& c : cases) {
        plain_literal start;
        if (!read_line_start(c.pattern, &start))
            continue;
        script_regex regex(c.pattern);
        ASSERT_TRUE(regex.valid()) << c.pattern;
        for (const char* subject : subjects) {
            if (regex.match(subject, nullptr) == script_match_result::matched) {
                EXPECT_EQ(start.find(subject), 0u) << c.pattern << " on " << subject;
            }
        }
    }
}

// required_one_of gives the words of a group of plain alternatives when every match must hold one
// of them. It gives nothing if the group may be absent, sits inside a lookahead, holds a word
// shorter than three bytes, a nested group or a metacharacter, or if the pattern is caseless or
// alternates at the top. The class "[(]" does not open a group, so its case is still read.
TEST(plain_literal_test, a_group_of_plain_words_is_required_when_every_match_holds_one) {
    struct words_case {
        const char* pattern;
        std::vector<std::string> words;
    } cases[] = {
        {"\\b(?:pirate|raider|corsair)s?\\b", {"pirate", "raider", "corsair"}},
        {"^(scan|sweep) done", {"scan", "sweep"}},
        {"x(?:abc|def)+y", {"abc", "def"}},
        {"x(?:abc|def)?y", {}},  // may be absent
        {"x(?:abc|def)*y", {}},
        {"x(?:abc|def){0,2}y", {}},
        {"(?:ab|cde)", {}},  // a word too short to help
        {"(?:abc|d.f)", {}},
        {"(?:abc|(?:def|ghi))", {}},
        {"(?=abc|def)x", {}},
        {"(?:abc|def)|zzz", {}},  // alternation at the top
        {"(?i)(?:abc|def)", {}},
        {"[(](?:abc|def)", {"abc", "def"}},
        {"\\((?:abc|def)", {"abc", "def"}},
        {"(unclosed|abc", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(required_one_of(c.pattern), c.words) << c.pattern;
    const char* subjects[] = {"pirates ahead", "a raider", "corsair", "scan done", "sweep done",
                              "xabcdefy",      "xy",       "ab",      "(def",      "[abc"};
    for (const auto& c : cases) {
        script_regex regex(c.pattern);
        // The unclosed pattern fails to compile, and cases with no words have nothing to check, so
        // both are skipped.
        if (!regex.valid() || c.words.empty())
            continue;
        for (const char* subject : subjects) {
            if (regex.match(subject, nullptr) != script_match_result::matched)
                continue;
            bool holds = false;
            for (const std::string& word : c.words)
                holds |= std::string(subject).find(word) != std::string::npos;
            EXPECT_TRUE(holds) << c.pattern << " on " << subject;
        }
    }
}

class prefiltered_triggers : public scripting_fixture {};

// Triggers are added and removed between lines, so whatever the triggers keep for filtering must
// follow those changes. "nothing here" sends nothing. After "Starwind" is removed, its highlight
// stops, while "Kor attacks you" still fires the attack trigger and makes the third "flee".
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
