/*
 * Tests the clipboard wrappers: wide-string calls and UTF-8 wrappers both go through a replaceable
 * backend, and passing nullptr installs the working default. A failed write logs an error, and a
 * failed read clears the output. UTF-8 conversion swaps bad bytes for U+FFFD, never splits a
 * character at a byte limit, and long texts are capped on the round trip.
 */
#include "widgets/core/velk_clipboard.h"

#include <gtest/gtest.h>

#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {

// Fails every call and clears the output, like a backend that cannot open the clipboard.
class failing_clipboard : public velk_clipboard_backend {
  public:
    bool set_text(const std::wstring&) override { return false; }
    bool get_text(std::wstring* text) override {
        text->clear();
        return false;
    }
};

}  // namespace

TEST(velk_clipboard, round_trips_text_through_the_installed_backend) {
    velk_set_clipboard_backend(nullptr);
    ASSERT_TRUE(set_clipboard_text_utf8("caf\xc3\xa9 \xe2\x82\xac 1\r\n2"));
    std::string back;
    ASSERT_TRUE(get_clipboard_text_utf8(&back));
    EXPECT_EQ(back, "caf\xc3\xa9 \xe2\x82\xac 1\r\n2");
    std::wstring wide;
    ASSERT_TRUE(get_clipboard_data(&wide));
    EXPECT_EQ(wide, L"caf\u00e9 \u20ac 1\r\n2");
}

TEST(velk_clipboard, failure_is_logged_and_reading_gives_an_empty_text) {
    failing_clipboard failing;
    velk_set_clipboard_backend(&failing);
    int saved = log_level;
    // Level 2 lets the error message reach the capture.
    log_level = 2;
    {
        log_capture capture;
        EXPECT_FALSE(set_clipboard_data(L"x"));
        EXPECT_TRUE(capture.contains("Error in set_clipboard_data(), unable to open clipboard.\n"));
    }
    log_level = saved;
    // Starts non-empty to show a failed read clears the text instead of leaving stale content.
    std::wstring text = L"stale";
    EXPECT_FALSE(get_clipboard_data(&text));
    EXPECT_TRUE(text.empty());
    velk_set_clipboard_backend(nullptr);
}

TEST(velk_clipboard, utf8_conversion_replaces_bad_bytes_and_caps_whole_characters) {
    // A stray 0xff and a lead byte with no continuation each become one U+FFFD.
    EXPECT_EQ(velk_utf8_to_wide("a\xff"
                                "b\xc3"),
              L"a\ufffdb\ufffd");
    EXPECT_EQ(velk_utf8_to_wide("\xc0\x80"), L"\ufffd\ufffd");         // overlong form
    // The euro sign is 3 bytes, so a 5-byte limit keeps one whole character.
    EXPECT_EQ(velk_wide_to_utf8(L"\u20ac\u20ac", 5), "\xe2\x82\xac");  // never half a character
    const std::wstring long_text(600000, L'a');
    std::wstring got;
    // A 600000-character text reads back as exactly 500000.
    set_clipboard_data(long_text);
    ASSERT_TRUE(get_clipboard_data(&got));
    EXPECT_EQ(got.size(), size_t(500000));
    velk_set_clipboard_backend(nullptr);
}
