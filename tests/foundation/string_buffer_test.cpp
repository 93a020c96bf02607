/*
 * Tests string_buffer, a fixed-capacity text buffer holding up to 5999 characters. It covers
 * appends of text, single characters, counted prefixes, formats and integers, and the cut at
 * capacity. It also checks the overflow report logged when an overflowed buffer is destroyed, and
 * that copies are independent.
 */
#include "foundation/string_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "foundation/log_capture.h"
#include "tests/foundation/foundation_fixture.h"

class string_buffer_test : public foundation_fixture {};

TEST_F(string_buffer_test, appends_text_characters_and_formats) {
    string_buffer b;
    b.append("ab");
    b.append('c');
    b.append("defg", 2);
    b.appendf("-%d-%s", 42, "x");
    // A null text appends nothing.
    b.append(nullptr);
    b.append_int(-7);
    EXPECT_STREQ(b.c_str(), "abcde-42-x-7");
    EXPECT_EQ(b.length(), 12);
    EXPECT_FALSE(b.overflowed());
    b.truncate(3);
    EXPECT_STREQ(b.c_str(), "abc");
    b.clear();
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_TRUE(b.empty());
}

TEST_F(string_buffer_test, overflow_keeps_first_5999_and_reports_on_destruction_then_marks_dead) {
    log_capture capture;
    std::string text(7000, 'x');
    text[0] = '\n';  // control bytes are shown as "."
    text[5] = '\x7f';
    for (int i = 100; i < 7000; i++) text[i] = 'y';  // only the first 100 characters are reported

    // The buffer is built in raw storage with placement new so the test can run the destructor
    // itself and then read what it leaves behind.
    alignas(string_buffer) unsigned char storage[sizeof(string_buffer)];
    string_buffer* b = new (storage) string_buffer();
    b->append(text.c_str());
    EXPECT_EQ(b->length(), 5999);
    EXPECT_TRUE(b->overflowed());
    EXPECT_EQ(std::string(b->c_str()), text.substr(0, 5999));
    // Once full, further appends are dropped.
    b->append('z');
    EXPECT_EQ(b->length(), 5999);
    const char* stale = b->c_str();
    b->~string_buffer();

    // The report shows the first 100 characters, with the newline and 0x7f shown as dots.
    std::string expected = "velk_core.softfail String Buffer overflow, first few chars were ->.xxxx." +
                           std::string(94, 'x') + "<-\n";
    EXPECT_EQ(capture.text(), expected);
    // After destruction the storage begins with (dead).
    EXPECT_EQ(std::string(stale, 6), "(dead)");
}

TEST_F(string_buffer_test, appendf_is_cut_at_capacity) {
    log_capture capture;
    {
        string_buffer b;
        b.append(std::string(5990, 'a').c_str());
        // Only 9 of the 13 characters fit (5990 + 9 = 5999), and the cut counts as an overflow.
        b.appendf("%s", "0123456789abc");
        EXPECT_EQ(b.length(), 5999);
        EXPECT_EQ(std::string(b.c_str() + 5990), "012345678");
        EXPECT_TRUE(b.overflowed());
    }
    EXPECT_TRUE(capture.contains("String Buffer overflow"));
}

TEST_F(string_buffer_test, exactly_full_without_cut_is_not_an_overflow) {
    log_capture capture;
    {
        string_buffer b;
        // Filling to exactly 5999 cuts nothing, so there is no overflow and no report.
        b.append(std::string(5999, 'a').c_str());
        EXPECT_FALSE(b.overflowed());
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(string_buffer_test, copies_are_independent) {
    string_buffer a("one");
    string_buffer b(a);
    b.append("two");
    // Assignment copies too, so appending to a afterwards leaves b alone.
    a = b;
    a.append("three");
    EXPECT_STREQ(b.c_str(), "onetwo");
    EXPECT_STREQ(a.c_str(), "onetwothree");
}
