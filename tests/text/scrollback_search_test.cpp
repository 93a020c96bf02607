/*
 * Tests scrollback search directly on a text store, where colour changes are markers embedded in
 * the arena between text bytes. Helpers build stores with colour markers, read a match's text back
 * without them, and compute every match by brute force. A table steps find_older and find_newer
 * match by match, including wrap-around. Another test covers case sensitivity and needles that
 * set_needle refuses. A seeded random store spanning three pages checks matches_in_page and
 * find_older against the brute force.
 */
#include "text/scrollback_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/velk_text_store.h"
#include "text_test_support.h"

namespace {

// Text with colour changes written as "{rrggbb}" (a marker in the arena).
void add_coloured(velk_text_store& store, const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find('{', pos);
        if (open == std::string::npos) {
            store.add_text(text.data() + pos, text.size() - pos);
            break;
        }
        // A marker is written as "{", six hex digits and "}", eight characters in all. The text
        // before it goes in as is, and the six digits become the colour.
        store.add_text(text.data() + pos, open - pos);
        store.set_color(uint32_t(std::stoul(text.substr(open + 1, 6), nullptr, 16)));
        pos = open + 8;
    }
}

void set_up(velk_text_store& store) {
    int widths[256];
    text_test::fixed_widths(widths);
    store.set_char_widths(widths);
    store.set_wrap_width(40 * text_test::glyph_width);
    store.relayout();
}

// The matched text, markers removed.
std::string text_of(const velk_text_store& store, const text_match& m) {
    std::string out;
    store.for_each_text_span(m.begin, m.end, [&](const char* p, size_t n) { out.append(p, n); });
    return out;
}

// Every match by brute force over the text with markers removed, as arena offsets.
std::vector<text_match> reference_matches(const velk_text_store& store, const std::string& needle,
                                          bool case_sensitive) {
    std::string text;
    std::vector<uint64_t> at;
    for (uint64_t pos = 0; pos < store.text_end();) {
        uint8_t c = store.arena_byte(pos);
        // A zero byte starts a marker of marker_bytes bytes, which is skipped whole. Every other
        // byte is text, and its arena offset is kept in at.
        if (c == 0) {
            pos += velk_text_store::marker_bytes;
            continue;
        }
        text += char(c);
        at.push_back(pos++);
    }
    auto fold = [&](char c) { return case_sensitive ? c : char(std::tolower(uint8_t(c))); };
    std::vector<text_match> out;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t j = 0; j < needle.size() && same; ++j) same = fold(text[i + j]) == fold(needle[j]);
        if (same)
            out.push_back(text_match{at[i], at[i + needle.size() - 1] + 1});
    }
    return out;
}

TEST(scrollback_search, finds_what_a_player_looks_for) {
    struct search_case {
        const char* name;
        const char* text;
        const char* needle;
        bool older;       // search towards older text from the end, else towards newer from the start
        int steps;        // matches stepped over before the one expected
        bool wrapped;     // the expected match is reached by wrapping around
        const char* hit;  // matched text, or null for no match
    } cases[] = {
        {"newest first", "a dragon\nthe DRAGON sleeps\n", "dragon", true, 0, false, "DRAGON"},
        {"then the older one", "a dragon\nthe DRAGON sleeps\n", "dragon", true, 1, false, "dragon"},
        {"wrap to the newest", "a dragon\nthe DRAGON sleeps\n", "dragon", true, 2, true, "DRAGON"},
        {"newer from the top", "a dragon\nthe DRAGON sleeps\n", "Dragon", false, 0, false, "dragon"},
        {"newer wraps to the oldest", "a dragon\nthe DRAGON sleeps\n", "dragon", false, 2, true, "dragon"},
        {"no match", "a dragon\nthe DRAGON sleeps\n", "griffin", true, 0, false, nullptr},
        {"across a colour change", "the {ff0000}dra{00ff00}gon{ffffff} roars\n", "dragon", true, 0, false,
         "dragon"},
        {"across two colour changes in a row", "ab{ff0000}{00ff00}cd\n", "bc", true, 0, false, "bc"},
        {"one letter", "xyz\n", "Y", true, 0, false, "y"},
        {"at the very start", "dragon\n", "drag", true, 0, false, "drag"},
        {"across a line end", "end of\nline\n", "of\nli", true, 0, false, "of\nli"},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        velk_text_store store;
        set_up(store);
        add_coloured(store, c.text);
        scrollback_search search;
        ASSERT_TRUE(search.set_needle(c.needle));
        std::optional<text_match> match;
        bool wrapped = false;
        // Older searches start from the end of the text, newer ones from offset zero.
        uint64_t position = c.older ? store.text_end() : 0;
        bool first_newer = !c.older;
        // For "then the older one", steps is 1: the first find_older returns the capitalised word
        // on line two, and the second, starting at its begin, returns the lowercase one before it.
        for (int step = 0; step <= c.steps; ++step) {
            match = c.older
                        ? search.find_older(store, position, true, &wrapped)
                        : search.find_newer(store, first_newer && step == 0 ? 0 : position, true, &wrapped);
            if (!match)
                break;
            // Each later step starts from the previous match's begin, so the search moves past
            // that match.
            position = match->begin;
        }
        if (c.hit == nullptr) {
            EXPECT_FALSE(match.has_value());
            continue;
        }
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(text_of(store, *match), c.hit);
        EXPECT_EQ(wrapped, c.wrapped);
    }
}

TEST(scrollback_search, case_sensitive_search_and_empty_needles) {
    velk_text_store store;
    set_up(store);
    add_coloured(store, "Dragon dragon\n");
    scrollback_search search;
    // An empty needle and a needle of one zero byte are both refused, and with no needle set
    // find_older finds nothing.
    EXPECT_FALSE(search.set_needle(""));
    EXPECT_FALSE(search.find_older(store, store.text_end(), true).has_value());
    EXPECT_FALSE(search.set_needle(std::string(1, '\0')));
    ASSERT_TRUE(search.set_needle("Dragon", true));
    std::optional<text_match> match = search.find_older(store, store.text_end(), false);
    ASSERT_TRUE(match.has_value());
    // Case-sensitive, the needle matches only the first word at offset 0. From there, with the
    // third argument false, nothing older is found.
    EXPECT_EQ(match->begin, 0u);
    EXPECT_FALSE(search.find_older(store, match->begin, false).has_value());
}

// Pages of the arena, colour changes every few bytes and matches cut by both: every match the
// brute force sees, in order, and nothing else.
TEST(scrollback_search, agrees_with_brute_force_over_pages_and_colour_changes) {
    // The fixed seed keeps the random text the same on every run.
    std::mt19937 random(17);
    const char* words[] = {"ab", "a", "b", "ba", "abab", " ", "\n", "AB", "c"};
    velk_text_store store;
    set_up(store);
    size_t total = 0;
    // Bytes are counted with markers until three pages are filled, so that matches and markers can
    // fall across page ends.
    while (total < 3 * velk_text_store::page_size) {
        std::string piece = words[random() % 9];
        store.add_text(piece.data(), piece.size());
        total += piece.size();
        if (random() % 3 == 0) {
            store.set_color(random() % 0x1000000);
            total += velk_text_store::marker_bytes;
        }
    }
    for (const char* needle : {"abab", "b a", "ab\nab", "bb", "a"}) {
        SCOPED_TRACE(needle);
        scrollback_search search;
        ASSERT_TRUE(search.set_needle(needle));
        std::vector<text_match> expected = reference_matches(store, needle, false);
        ASSERT_FALSE(expected.empty());
        std::vector<text_match> found, page;
        for (size_t p = 0; p < store.arena_page_count(); ++p) {
            search.matches_in_page(store, p, page);
            found.insert(found.end(), page.begin(), page.end());
        }
        ASSERT_EQ(found.size(), expected.size());
        // The pages' matches, concatenated, must equal the brute-force list in order, so a match
        // across a page end is reported exactly once.
        EXPECT_TRUE(found == expected);
        // Stepping older from the end visits them all, newest first.
        uint64_t position = store.text_end();
        // k walks down from the last expected match through at most 50 of them. Each find_older
        // from the previous match's begin must return the next older match.
        for (size_t k = expected.size(); k-- > expected.size() - std::min<size_t>(expected.size(), 50);) {
            std::optional<text_match> match = search.find_older(store, position, false);
            ASSERT_TRUE(match.has_value());
            EXPECT_EQ(*match, expected[k]);
            position = match->begin;
        }
    }
}

}  // namespace
