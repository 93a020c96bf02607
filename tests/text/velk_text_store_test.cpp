#include "text/velk_text_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "text_test_support.h"

namespace {

// Rows as "text|" (ended by a newline) or "text~" (wrapped or still open), one per line.
std::string layout(const std::string& text, int width_chars) {
    velk_text_store store;
    int widths[256];
    text_test::fixed_widths(widths);
    store.set_char_widths(widths);
    store.set_wrap_width(width_chars * text_test::glyph_width);
    store.relayout();
    store.add_text(text.data(), text.size());
    std::string out;
    for (size_t r = 0; r < store.row_count(); ++r) {
        out += store.row_text(r);
        out += store.row_hard_break(r) ? "|" : "~";
    }
    return out;
}

TEST(velk_text_store, wraps_words_and_tabs_as_the_scrollback_shows_them) {
    struct wrap_case {
        const char* text;
        int width;
        const char* rows;
    } cases[] = {
        // A break after the last blank that fits; the blank stays at the end of the first row.
        {"hello world", 8, "hello ~world~"},
        // Reaching the width exactly is an overflow too.
        {"abcdefgh", 8, "abcdefg~h~"},
        // A word longer than the window breaks just before the character that would overflow.
        {"abcdefghijklmnopqrst", 8, "abcdefg~hijklmn~opqrst~"},
        {"aa bbbbbbbbbbbb", 8, "aa ~bbbbbbb~bbbbb~"},
        {"one\ntwo\n", 20, "one|two|~"},
        // Leading newlines after creation are dropped.
        {"\n\n\nfirst", 20, "first~"},
        // A tab after one character moves the next character to column 8, one at 8 to 16.
        {"a\tb", 40, "a       b~"},
        {"abcdefgh\tb", 40, "abcdefgh        b~"},
        // A carriage return ends the logical line (tab stops restart) but not the row.
        {"ab\r\tc", 40, "ab\r        c~"},
    };
    for (const wrap_case& c : cases) EXPECT_EQ(layout(c.text, c.width), c.rows) << c.text;
}

TEST(velk_text_store, window_narrower_than_one_character_keeps_each_line_on_one_row) {
    EXPECT_EQ(layout("abc def\nxy", 0), "abc def|xy~");
}

TEST(velk_text_store, newlines_arriving_one_call_at_a_time_are_all_stripped_at_the_start) {
    velk_text_store store;
    store.add_text("\n", 1);
    store.add_text("\n", 1);
    store.add_text("text\n", 5);
    EXPECT_EQ(store.row_text(0), "text");
    EXPECT_EQ(store.row_count(), 2u);
    store.clear();
    store.add_text("\nagain", 6);
    EXPECT_EQ(store.row_text(0), "again");
}

TEST(velk_text_store, colours_follow_text_across_wraps_and_relayout) {
    velk_text_store store;
    int widths[256];
    text_test::fixed_widths(widths);
    store.set_char_widths(widths);
    store.set_wrap_width(5 * 8);
    store.relayout();
    store.set_color(0xff0000);
    store.add_text("red ", 4);
    store.set_color(0x00ff00);
    store.add_text("greengreen\n", 11);
    // Rows: "red " then "gree" "ngre" "en"
    ASSERT_EQ(store.row_count(), 5u);
    EXPECT_EQ(store.row_text(1), "gree");
    std::string runs;
    store.for_each_run(2, [&](const char* p, size_t n, uint32_t rgb) {
        runs += std::string(p, n) + "@" + std::to_string(rgb) + ";";
    });
    EXPECT_EQ(runs, "ngre@65280;");
    runs.clear();
    store.for_each_run(0, [&](const char* p, size_t n, uint32_t rgb) {
        runs += std::string(p, n) + "@" + std::to_string(rgb) + ";";
    });
    EXPECT_EQ(runs, "red @16711680;");
    store.set_wrap_width(40 * 8);
    store.relayout();
    ASSERT_EQ(store.row_count(), 2u);
    EXPECT_EQ(store.row_text(0), "red greengreen");
    runs.clear();
    store.for_each_run(0, [&](const char* p, size_t n, uint32_t rgb) {
        runs += std::string(p, n) + "@" + std::to_string(rgb) + ";";
    });
    EXPECT_EQ(runs, "red @16711680;greengreen@65280;");
}

// Incremental wrapping of text as it arrives and a relayout of the whole store must agree, for any
// split of the input into calls, with colour changes anywhere, across arena pages.
TEST(velk_text_store, incremental_layout_equals_relayout_for_random_text) {
    std::mt19937 rng(7);
    int widths[256];
    for (int c = 0; c < 256; ++c) widths[c] = int(rng() % 12);
    widths[int(' ')] = 5;
    for (int round = 0; round < 20; ++round) {
        velk_text_store store;
        store.set_char_widths(widths);
        store.set_wrap_width(int(rng() % 200));
        store.relayout();
        size_t total = 0;
        while (total < 3 * velk_text_store::page_size / 2 || round < 15) {
            std::string piece;
            size_t n = rng() % 300;
            for (size_t i = 0; i < n; ++i) {
                uint32_t r = rng() % 20;
                piece += r == 0 ? '\n' : r == 1 ? ' ' : r == 2 ? '\t' : char(1 + rng() % 255);
            }
            if (rng() % 3 == 0)
                store.set_color(rng() & 0xffffff);
            store.add_text(piece.data(), piece.size());
            total += piece.size();
            if (round < 15 && total > 20000)
                break;
        }
        std::vector<std::pair<std::string, uint32_t>> before;
        for (size_t r = 0; r < store.row_count(); ++r)
            before.emplace_back(store.row_text(r),
                                store.row_start_color(r) | (store.row_hard_break(r) << 24));
        store.relayout();
        ASSERT_EQ(store.row_count(), before.size()) << "round " << round;
        for (size_t r = 0; r < store.row_count(); ++r) {
            ASSERT_EQ(store.row_text(r), before[r].first) << "round " << round << " row " << r;
            ASSERT_EQ(store.row_start_color(r) | (store.row_hard_break(r) << 24), before[r].second);
        }
    }
}

// A fixed-pitch font takes the layout's short cuts (runs of printable bytes found eight at a time,
// plain runs and colour changes laid out as they are written): its rows must be those of the
// byte-by-byte walk, which a font differing only in a byte the text never holds still takes.
TEST(velk_text_store, fixed_pitch_layout_equals_the_byte_by_byte_walk) {
    std::mt19937 rng(11);
    for (int round = 0; round < 24; ++round) {
        const int pitch = 1 + int(rng() % 9);
        int fixed[256], almost[256];
        for (int c = 0; c < 256; ++c) fixed[c] = (c >= 32 && c <= 126) ? pitch : int(rng() % 3);
        std::copy(fixed, fixed + 256, almost);
        almost[int('~')] = pitch + 1;  // never in the text below
        velk_text_store fast, walked;
        const int wrap = round < 4 ? round : int(rng() % 700);
        for (velk_text_store* store : {&fast, &walked}) {
            store->set_char_widths(store == &fast ? fixed : almost);
            store->set_wrap_width(wrap);
            store->relayout();
        }
        for (int piece_count = 0; piece_count < 200; ++piece_count) {
            std::string piece;
            const size_t n = rng() % 400;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t r = rng() % 40;
                char c = r == 0   ? '\n'
                         : r < 6  ? ' '
                         : r == 6 ? '\t'
                         : r == 7 ? char(28 + rng() % 4)
                         : r == 8 ? char(127 + rng() % 129)
                                  : char(33 + rng() % 93);
                piece += c == '~' ? 'x' : c;
            }
            const uint32_t rgb = rng() & 0xffffff;
            const bool colour = rng() % 2 == 0;
            if (colour)
                walked.set_color(rgb);
            walked.add_text(piece.data(), piece.size());
            if (colour)
                fast.set_color(rgb);
            // As the ANSI display adds a packet: printable runs (each may end with its line end) and
            // other text, wrapped at the end of the packet.
            size_t from = 0;
            while (from < piece.size()) {
                size_t to = from;
                while (to < piece.size() && piece[to] >= 32 && piece[to] <= 126) ++to;
                if (to < piece.size() && piece[to] == '\n')
                    ++to;
                if (to > from) {
                    fast.append_plain_text(piece.data() + from, to - from);
                } else {
                    to = from + 1;
                    fast.append_text(piece.data() + from, 1);
                }
                from = to;
            }
            if (rng() % 3 == 0)
                fast.lay_out_pending();
        }
        fast.lay_out_pending();
        ASSERT_EQ(fast.row_count(), walked.row_count()) << "round " << round << " wrap " << wrap;
        for (size_t r = 0; r < fast.row_count(); ++r) {
            ASSERT_EQ(fast.row_text(r), walked.row_text(r)) << "round " << round << " row " << r;
            ASSERT_EQ(fast.row_start_color(r), walked.row_start_color(r))
                << "round " << round << " row " << r;
            ASSERT_EQ(fast.row_hard_break(r), walked.row_hard_break(r)) << "round " << round << " row " << r;
        }
    }
}

// A lazy relayout wraps the newest rows at once and the rest piece by piece from the end backwards,
// across a second width change and text arriving in between: the wrapped rows must always be the
// last rows of a full relayout, and each piece's returned shift must be how far they moved.
TEST(velk_text_store, lazy_relayout_pieces_are_the_rows_of_a_full_relayout) {
    std::mt19937 rng(3);
    int widths[256];
    for (int c = 0; c < 256; ++c) widths[c] = int(rng() % 12);
    widths[int(' ')] = 5;
    auto rows_of = [](const velk_text_store& s, size_t from) {
        std::vector<std::string> rows;
        for (size_t r = from; r < s.row_count(); ++r)
            rows.push_back(s.row_text(r) + (s.row_hard_break(r) ? "|" : "~") +
                           std::to_string(s.row_start_color(r)));
        return rows;
    };
    auto random_text = [&](size_t n) {
        std::string piece;
        for (size_t i = 0; i < n; ++i) {
            uint32_t r = rng() % 25;
            piece += r == 0 ? '\n' : r == 1 ? ' ' : char(1 + rng() % 255);
        }
        return piece;
    };
    for (int round = 0; round < 12; ++round) {
        velk_text_store lazy, full;
        const int first_width = int(rng() % 300);
        for (velk_text_store* s : {&lazy, &full}) {
            s->set_char_widths(widths);
            s->set_wrap_width(first_width);
            s->relayout();
        }
        auto add = [&](size_t bytes) {
            for (size_t total = 0; total < bytes;) {
                const std::string piece = random_text(rng() % 300);
                const uint32_t rgb = rng() & 0xffffff;
                for (velk_text_store* s : {&lazy, &full}) {
                    if (rgb % 3 == 0)
                        s->set_color(rgb);
                    s->add_text(piece.data(), piece.size());
                }
                total += piece.size() + 1;
            }
        };
        add(round < 4 ? 3000 : 90000);
        auto check_tail = [&](const char* when) {
            const size_t wrapped = lazy.row_count() - lazy.unwrapped_rows();
            ASSERT_GE(full.row_count(), wrapped) << when << " round " << round;
            ASSERT_EQ(rows_of(lazy, lazy.unwrapped_rows()), rows_of(full, full.row_count() - wrapped))
                << when << " round " << round;
        };
        for (int change = 0; change < 2; ++change) {
            const int width = int(rng() % 300);
            lazy.set_wrap_width(width);
            lazy.relayout_lazily(20, 0);
            full.set_wrap_width(width);
            full.relayout();
            check_tail("relayout");
            ASSERT_TRUE(lazy.unwrapped_rows() == 0 || lazy.row_count() - lazy.unwrapped_rows() >= 20);
            // A few pieces, then text arrives, then the rest after the second change.
            for (int piece = 0; piece < (change == 0 ? 3 : 100000) && lazy.unwrapped_rows() > 0; ++piece) {
                const size_t last_before = lazy.last_row();
                const int64_t shift = lazy.wrap_head_piece(rng() % 4000);
                ASSERT_EQ(int64_t(lazy.last_row()), int64_t(last_before) + shift);
                check_tail("piece");
            }
            add(2000);
            check_tail("added");
        }
        EXPECT_EQ(lazy.unwrapped_rows(), 0u);
        EXPECT_EQ(rows_of(lazy, 0), rows_of(full, 0)) << "round " << round;
        for (uint64_t offset = 0; offset < full.text_end(); offset += 997)
            ASSERT_EQ(lazy.row_at_offset(offset), full.row_at_offset(offset));
    }
}

TEST(velk_text_store, one_segment_keeps_at_most_5999_bytes_but_always_its_line_end) {
    velk_text_store store;
    std::string big(7000, 'x');
    big += "\nnext";
    store.add_text(big.data(), big.size());
    EXPECT_EQ(store.row_text(0).size(), 5999u);
    EXPECT_TRUE(store.row_hard_break(0));
    EXPECT_EQ(store.row_text(1), "next");
}

}  // namespace
