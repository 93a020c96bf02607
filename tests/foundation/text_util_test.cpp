/*
 * Checks the text helpers against tables of inputs and the results they must give: keyword
 * abbreviation matching, word and word-list comparison, number parsing, argument walking, bounded
 * copying and line reading from a file. Failing table rows print their input so the broken case is
 * easy to find. Log output is captured with log_capture and compared word for word, so any change
 * to a message text breaks these tests.
 */
#include "foundation/text_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/log_capture.h"
#include "tests/foundation/foundation_fixture.h"

class text_util_test : public foundation_fixture {};

// abbrev_match returns the length of the line's first word when that word is a prefix of the
// keyword, folded for case, and at least `minimum` long. A word equal to the whole keyword is
// accepted even below the minimum, as with "go" and a minimum of 5 giving 2. Blanks, tabs and
// newlines all end the first word.
TEST_F(text_util_test, abbrev_match_cases) {
    struct {
        const char* line;
        const char* keyword;
        int minimum;
        int expected;
    } cases[] = {
        {"conn", "connect", 3, 4},
        {"CoNnEcT now", "connect", 3, 7},
        {"co", "connect", 3, 0},        // shorter than the minimum
        {"go", "go", 5, 2},             // the whole keyword is always enough
        {"connects", "connect", 3, 0},  // longer than the keyword
        {"cx", "connect", 1, 0},
        {"", "connect", 0, 0},
        {" conn", "connect", 1, 0},  // a leading blank is an empty first word
        {"con\tx", "connect", 3, 3},
        {"con\nx", "connect", 3, 3},
        {"Z", "z", 1, 1},
        {"[", "{", 1, 0},  // only A-Z fold
    };
    for (const auto& c : cases)
        EXPECT_EQ(abbrev_match(c.line, c.keyword, c.minimum), c.expected) << c.line << " / " << c.keyword;
    EXPECT_EQ(abbrev_match(nullptr, "x", 0), 0);
    EXPECT_EQ(abbrev_match("x", nullptr, 0), 0);
    // Words are limited to 400 characters: 400 a's match and give 400, while 401 a's give 0 even
    // against themselves.
    std::string long_word(401, 'a');
    EXPECT_EQ(abbrev_match(long_word.c_str(), long_word.c_str(), 1), 0);
    std::string word_400(400, 'a');
    EXPECT_EQ(abbrev_match(word_400.c_str(), word_400.c_str(), 1), 400);
}

TEST_F(text_util_test, word_list_and_equality_cases) {
    // word_list_match tries each blank-separated word of the list in turn, skipping extra blanks.
    // "sc" meets the minimum of 2 and prefixes "scan"; "s" falls short of it.
    EXPECT_TRUE(word_list_match("sc", "look scan score", 2));
    EXPECT_FALSE(word_list_match("s", "look scan score", 2));
    EXPECT_TRUE(word_list_match("LOOK at", "  look  scan", 4));
    EXPECT_FALSE(word_list_match("x", "", 1));
    EXPECT_FALSE(word_list_match(nullptr, "a", 1));

    struct {
        const char* text;
        const char* keyword;
        bool expected;
    } equal_cases[] = {
        {"Ping", "ping", true},   {"ping extra", "PING other", true}, {"pin", "ping", false},
        {"pings", "ping", false}, {"ping\tx", "ping", true},          {"", "", true},
        {"a", "", false},
    };
    // word_equal compares only the first words of both sides, ignoring case. A prefix is not
    // enough, and two empty texts count as equal.
    for (const auto& c : equal_cases)
        EXPECT_EQ(word_equal(c.text, c.keyword), c.expected) << c.text << " / " << c.keyword;
    EXPECT_FALSE(word_equal(nullptr, "a"));
    EXPECT_TRUE(word_equal_list("SCAN", "look scan"));
    EXPECT_FALSE(word_equal_list("sca", "look scan"));

    // prefix_match has no minimum: a single letter that starts the keyword is enough, and the
    // result is the matched length.
    EXPECT_EQ(prefix_match("q", "quit"), 1);
    EXPECT_EQ(prefix_match("QUI now", "quit"), 3);
    EXPECT_EQ(prefix_match("quits", "quit"), 0);
    EXPECT_EQ(prefix_match("", "quit"), 0);
}

TEST_F(text_util_test, is_number_cases) {
    struct {
        const char* text;
        bool expected;
        int value;
    } cases[] = {
        {"12", true, 12}, {"-5x", true, -5}, {"+7", true, 7},
        {"x1", false, 0}, {"-", false, 0},   {"+-1", false, 0},
        {"", false, 0},   {" 1", false, 0},  {"99999999999", true, 2147483647},
    };
    // is_number takes an optional single sign and then digits, and stops at the first other
    // character, so "-5x" gives -5. A leading blank or a sign alone is refused, and a value beyond
    // int range stops at 2147483647.
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(is_number(c.text, &value), c.expected) << c.text;
        if (c.expected) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // The value pointer may be left out when only the yes or no answer is wanted.
    EXPECT_TRUE(is_number("3"));
    EXPECT_FALSE(is_number(nullptr));
}

TEST_F(text_util_test, next_and_last_arg) {
    const char* two = "say  hello";
    // next_arg skips the first word and every blank after it: in "say  hello" the second word
    // starts at offset 5.
    EXPECT_EQ(next_arg(two), two + 5);
    EXPECT_EQ(next_arg("single"), nullptr);
    // Trailing blanks with no word after them still give nullptr.
    EXPECT_EQ(next_arg("single   "), nullptr);
    const char* three = "a b\tc";
    EXPECT_EQ(next_arg(three), three + 2);
    // last_arg gives the start of the final word, so "a b\tc" yields offset 4, and trailing blanks
    // are skipped back over, so "a bc  " yields offset 2.
    EXPECT_EQ(last_arg(three), three + 4);
    const char* one = "word";
    EXPECT_EQ(last_arg(one), one);
    const char* trailing = "a bc  ";
    EXPECT_EQ(last_arg(trailing), trailing + 2);

    // The capture starts before the null calls so that each call's one sanity line is recorded, in
    // call order.
    log_capture capture;
    EXPECT_EQ(next_arg(nullptr), nullptr);
    EXPECT_EQ(last_arg(nullptr), nullptr);
    EXPECT_EQ(capture.text(),
              "velk_core.sanity Error in next_arg(), NULL pointer passed in.\n"
              "velk_core.sanity Error in last_arg(), NULL pointer passed in.\n");
}

TEST_F(text_util_test, safe_strcpy_fits_cuts_and_refuses) {
    log_capture capture;
    char dest[10];
    // The size counts the terminator: nine characters plus the NUL fill a 10-byte buffer exactly
    // and log nothing.
    EXPECT_TRUE(safe_strcpy(dest, "123456789", 10));
    EXPECT_STREQ(dest, "123456789");
    EXPECT_EQ(capture.text(), "");

    // Ten characters do not fit: the copy is cut to nine, false is returned, and the whole source
    // is logged.
    EXPECT_FALSE(safe_strcpy(dest, "0123456789", 10));
    EXPECT_STREQ(dest, "012345678");
    EXPECT_EQ(
        capture.text(),
        "velk_core.sanity Error in safe_strcpy(), overflow of dest, size 10. String was: ->0123456789<-\n");

    // Cleared so that only the three refusals below are compared.
    capture.clear();
    // dest holds text first to show that a null source leaves dest empty instead of keeping the
    // old text.
    strcpy(dest, "old");
    EXPECT_FALSE(safe_strcpy(dest, nullptr, 10));
    EXPECT_STREQ(dest, "");
    EXPECT_FALSE(safe_strcpy(nullptr, "x", 10));
    EXPECT_FALSE(safe_strcpy(dest, "x", 0));
    EXPECT_EQ(capture.text(),
              "velk_core.sanity Error in safe_strcpy(), NULL src.\n"
              "velk_core.sanity Error in safe_strcpy(), NULL dest.\n"
              "velk_core.sanity Error in safe_strcpy(), dest too short.\n");
}

namespace {

// Writes `content` to a temporary file and reads it back with fget_line into a `size`-byte buffer
// until fget_line returns 0, recording every return value. Each non-zero result must be the line
// length plus one, which lets callers tell an empty line (1) from the end of the file (0).
std::vector<std::string> read_lines(const std::string& content, int size, std::vector<int>* results) {
    FILE* file = tmpfile();
    fwrite(content.data(), 1, content.size(), file);
    rewind(file);
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(size));
    for (;;) {
        int result = fget_line(file, buffer.data(), size);
        results->push_back(result);
        if (result == 0)
            break;
        lines.emplace_back(buffer.data());
        EXPECT_EQ(result, static_cast<int>(strlen(buffer.data())) + 1);
    }
    fclose(file);
    return lines;
}

}  // namespace

TEST_F(text_util_test, fget_line_splits_on_line_ends_and_keeps_last_line) {
    std::vector<int> results;
    // The explicit length of 24 keeps the embedded NUL. "\r" and "\n" each end a line, so
    // "two\r\n" yields "two" and then an empty line. The NUL ends "three", and the final "last" is
    // kept although no line end follows it.
    auto lines = read_lines(std::string("one\ntwo\r\nthree\0four\nlast", 24), 100, &results);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three", "four", "last"}));
    EXPECT_EQ(results.back(), 0);

    results.clear();
    // An empty file gives one call, which returns 0.
    EXPECT_TRUE(read_lines("", 10, &results).empty());
    EXPECT_EQ(results, std::vector<int>{0});
}

TEST_F(text_util_test, fget_line_cuts_long_lines_and_reports) {
    log_capture capture;
    std::vector<int> results;
    // A 5-byte buffer keeps four characters. The rest of the long line is dropped, so the next
    // read gives "xy", and the warning logs the kept part.
    auto lines = read_lines("abcdefghij\nxy\n", 5, &results);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "xy"}));
    EXPECT_EQ(capture.text(),
              "velk_core.softfail Warning in fget_line(), string overflow.  String was:\n"
              "velk_core.softfail abcd\n");
}
