/*
 * Checks the address finder that backs click-to-open: given a row and the byte clicked, it reports
 * the address around that byte as inclusive start and end indexes. Cases cover bare domains,
 * schemes found inside a longer word, ports, balanced parentheses, surrounding quotes and
 * brackets, and text that looks close but is rejected, such as mail addresses, version numbers and
 * doubled dots. A second test shows clicks past the end, on a space or on a byte above 127 find
 * nothing, and that such a byte also ends the address.
 */
#include "text/velk_url_detect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The address found when clicking the first occurrence of `click_on`, or "" for none.
std::string url_at(const std::string& row, const std::string& click_on) {
    size_t at = row.find(click_on);
    size_t start = 0, end = 0;
    if (at == std::string::npos || !velk_find_url(row, at, &start, &end))
        return "";
    // The end index is inclusive, so the length is end - start + 1.
    return row.substr(start, end - start + 1);
}

TEST(velk_url_detect, finds_addresses_as_players_write_them) {
    struct url_case {
        const char* row;
        const char* click;
        const char* url;
    } cases[] = {
        {"go to http://quorvane.example/maps?x=1 now", "maps", "http://quorvane.example/maps?x=1"},
        {"see (www.example.com).", "example", "www.example.com"},
        {"see (www.example.com).", "(", ""},
        {"mail me@example.com", "example", ""},
        {"visit example.com/page, please", "page", "example.com/page"},
        {"visit example.com:8080/x", "8080", "example.com:8080/x"},
        {"visit example.com:0/x", "example", ""},
        {"version 1.2.3", "1.2", ""},
        {"try a..com", "com", ""},
        {"path/to.com", "path", ""},
        {"example.toolong", "example", ""},
        {"xhttps://a.b/c", "a.b", "https://a.b/c"},
        {"(see https://en.example.org/wiki/Foo_(bar)) ok", "wiki", "https://en.example.org/wiki/Foo_(bar)"},
        {"[https://example.com/a]", "example", "https://example.com/a"},
        {"ftp://files.example.net?", "files", "ftp://files.example.net"},
        {"plain words only", "words", ""},
        {"'quoted.com'", "quoted", "quoted.com"},
    };
    for (const url_case& c : cases) EXPECT_EQ(url_at(c.row, c.click), c.url) << c.row;
}

TEST(velk_url_detect, refuses_clicks_outside_or_on_non_address_bytes) {
    size_t s = 0, e = 0;
    EXPECT_FALSE(velk_find_url("www.example.com", 100, &s, &e));
    EXPECT_FALSE(velk_find_url("a b", 1, &s, &e));
    std::string high = "www.ex\xe9mple.com";
    // Index 6 is the high byte itself, so nothing is found there.
    EXPECT_FALSE(velk_find_url(high, 6, &s, &e));
    EXPECT_TRUE(velk_find_url(high, 8, &s, &e));
    // Clicking index 8 finds an address starting at 7, right after the high byte.
    EXPECT_EQ(high.substr(s, e - s + 1), "mple.com");
}

}  // namespace
