// Text beyond ASCII from end to end: UTF-8 through the parsers (whole, cut by packets, invalid) into
// the store, laid out by characters, drawn, selected, copied, searched, echoed and logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "text/scrollback_search.h"
#include "text/session_log.h"
#include "text/velk_ansi_model.h"
#include "text/velk_text_renderer.h"
#include "text_test_support.h"
#include "widgets/core/utf8_text.h"
#include "widgets/core/velk_clipboard.h"

namespace {

struct utf8_case {
    const char* name;
    std::string input;
    std::string shown;  // the row's bytes in the store
};

// \xC3\xA9 e acute, \xE2\x80\x94 em dash, \xE4\xBD\xA0 CJK, \xF0\x9F\x9A\x80 rocket, \xCC\x81 combining
// acute.
const std::vector<utf8_case>& cases() {
    static const std::vector<utf8_case> table = {
        {"two bytes", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"three bytes",
         "a\xE2\x80\x94"
         "b",
         "a\xE2\x80\x94"
         "b"},
        {"CJK", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"four bytes", "\xF0\x9F\x9A\x80!", "\xF0\x9F\x9A\x80!"},
        {"combining mark", "e\xCC\x81x", "e\xCC\x81x"},
        {"overlong slash", "\xC0\xAF", ".."},
        {"overlong three bytes", "\xE0\x80\xAF", "..."},
        {"surrogate", "\xED\xA0\x80", "..."},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "...."},
        {"F5 and FF", "\xF5\xFF", ".."},
        {"stray continuation",
         "a\x80"
         "b",
         "a.b"},
        {"lead then ASCII",
         "\xC3"
         "A",
         ".A"},
        {"lead then lead", "\xC3\xC3\xA9", ".\xC3\xA9"},
        {"four bytes cut short",
         "\xF0\x9F\x9A"
         "x",
         "...x"},
        {"escape inside a sequence", "\xE2\x80\x1b[31m\x94", "..."},
        {"latin-1 bytes", "\xE9t\xE9", ".t."},
    };
    return table;
}

class utf8_text_test : public ::testing::Test {
  protected:
    void SetUp() override {
        velk_ansi_parser::set_non_ascii_as_dots(false);
        velk_set_clipboard_backend(nullptr);
        text_test::setup_model(control, 800, 240);
    }
    void TearDown() override { velk_ansi_parser::set_non_ascii_as_dots(false); }

    std::string shown() {
        std::string out;
        for (int64_t r = 0; r <= control.last_row(); ++r) out += control.store().row_text(size_t(r));
        return out;
    }

    text_test::timer_reset reset_timers;
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
};

TEST_F(utf8_text_test, sequences_reach_the_store_whole_whatever_the_packets_and_invalid_bytes_become_dots) {
    for (const utf8_case& c : cases()) {
        for (bool tilde : {false, true}) {
            // In one packet, then cut at every byte.
            for (size_t cut = 0; cut < c.input.size(); ++cut) {
                ansi.clear_display();
                auto feed = [&](const std::string& part) {
                    tilde ? ansi.xdisplay_tilde_text(part.data(), part.size())
                          : ansi.xdisplay_ansi_text(part.data(), part.size());
                };
                if (tilde && c.input.find('\x1b') != std::string::npos)
                    continue;  // the escape case is ANSI's
                feed(c.input.substr(0, cut == 0 ? c.input.size() : cut));
                if (cut > 0)
                    feed(c.input.substr(cut));
                feed("\n");
                EXPECT_EQ(shown(), c.shown)
                    << c.name << (tilde ? " (tilde)" : " (ANSI)") << " cut at " << cut;
                EXPECT_TRUE(utf8::is_valid(shown())) << c.name;
            }
        }
    }
}

TEST_F(utf8_text_test, the_dot_switch_shows_every_byte_beyond_ascii_as_a_dot) {
    velk_ansi_parser::set_non_ascii_as_dots(true);
    ansi.xdisplay_ansi_text("caf\xC3\xA9 \xE4\xBD\xA0\n");
    ansi.xdisplay_tilde_text("~R\xE2\x80\x94\n");
    ansi.display_text("\xC3\xBC\n");
    EXPECT_EQ(shown(), "caf.. ........");
}

TEST_F(utf8_text_test, the_echo_of_a_typed_line_shows_its_letters_and_repairs_bad_bytes) {
    ansi.display_text(
        ">caf\xC3\xA9 \xC3\xBC"
        "ber \xE2\x80\x94 \xE2\x80\x9Cquotes\xE2\x80\x9D \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x9A\x80<\n");
    ansi.display_text("bad \xFF\xC3\n");
    EXPECT_EQ(control.store().row_text(0),
              ">caf\xC3\xA9 \xC3\xBC"
              "ber \xE2\x80\x94 \xE2\x80\x9Cquotes\xE2\x80\x9D \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x9A\x80<");
    EXPECT_EQ(control.store().row_text(1), "bad ..");
}

// Rows of 11 cells of 8 pixels: a row holds 10 (the one that reaches the edge wraps).
TEST_F(utf8_text_test, rows_wrap_by_cells_wide_characters_take_two_and_combining_marks_none) {
    text_test::setup_model(control, 88, 240);
    std::string cjk;
    for (int i = 0; i < 6; ++i) cjk += "\xE4\xBD\xA0";
    control.add_text((cjk + "\n").c_str());
    std::string accented;
    for (int i = 0; i < 9; ++i) accented += "e\xCC\x81";
    control.add_text((accented + "\n").c_str());
    control.add_text(
        "caf\xC3\xA9 \xC3\xBC"
        "ber-alles\n");
    EXPECT_EQ(text_test::rows_of(control), cjk.substr(0, 15) + "~\n" + cjk.substr(15) + "|\n" + accented +
                                               "|\n" +
                                               "caf\xC3\xA9 ~\n\xC3\xBC"
                                               "ber-alles|\n~\n");
    // The same rows when laid out again.
    const std::string before = text_test::rows_of(control);
    text_test::setup_model(control, 97, 240);
    text_test::setup_model(control, 88, 240);
    EXPECT_EQ(text_test::rows_of(control), before);
}

TEST_F(utf8_text_test, a_character_across_a_page_end_is_handed_over_whole) {
    text_test::setup_model(control, 1 << 20, 240);  // the text stays on one row
    // In pieces: one call keeps at most staging_capacity bytes of a line.
    while (control.store().text_end() < velk_text_store::page_size - 1) {
        const size_t missing = size_t(velk_text_store::page_size - 1 - control.store().text_end());
        control.add_text(std::string(std::min<size_t>(missing, 4000), 'a').c_str());
    }
    control.add_text("\xE2\x80\x94z\n");
    ASSERT_EQ(control.store().arena_byte(velk_text_store::page_size - 1), 0xE2);
    std::vector<std::string> pieces;
    const size_t row = control.store().row_at_offset(velk_text_store::page_size - 1);
    control.store().for_each_run(row, [&](const char* p, size_t n, uint32_t) { pieces.emplace_back(p, n); });
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_TRUE(utf8::is_valid(piece));
        joined += piece;
    }
    EXPECT_NE(joined.find("\xE2\x80\x94z"), std::string::npos);
}

TEST_F(utf8_text_test, selection_lands_on_whole_characters_and_copies_them) {
    control.add_text(
        "caf\xC3\xA9 \xC3\xBC"
        "ber \xE4\xBD\xA0\xE5\xA5\xBD!\n");
    const int y = 240 - 12 - 12 + 2;  // the row above the empty newest one
    // Column 3 is the e acute (byte 3), column 4 the blank after it (byte 5); the CJK characters
    // take two columns each.
    EXPECT_EQ(control.translate_xy_to_line_and_offset(3 * 8 + 4, y).offset, 3);
    EXPECT_EQ(control.translate_xy_to_line_and_offset(4 * 8 + 4, y).offset, 5);
    EXPECT_EQ(control.translate_xy_to_line_and_offset(11 * 8 + 4, y).offset, 12);
    EXPECT_EQ(control.translate_xy_to_line_and_offset(12 * 8 + 4, y).offset, 15);
    auto mouse = [&](velk_mouse_input::kind_t kind, int column, bool held) {
        velk_mouse_input in;
        in.kind = kind;
        in.x = column * 8 + 4;
        in.y = y;
        in.left_held = held;
        control.mouse_event(in);
    };
    mouse(velk_mouse_input::left_down, 3, true);
    mouse(velk_mouse_input::move, 11, true);
    mouse(velk_mouse_input::left_up, 11, false);
    EXPECT_EQ(control.selection_text(), L"\u00e9 \u00fcber \u4f60");
    std::string copied;
    ASSERT_TRUE(get_clipboard_text_utf8(&copied));
    EXPECT_EQ(copied,
              "\xC3\xA9 \xC3\xBC"
              "ber \xE4\xBD\xA0");
    // A letter with a combining accent is selected with its accent.
    control.add_text(
        "ne\xCC\x81"
        "e\n");
    control.jump_to_bottom();  // the selection above froze the view
    const int y2 = 240 - 12 - 12 + 2;
    velk_mouse_input click;
    click.kind = velk_mouse_input::left_down;
    click.x = 0 * 8 + 4;
    click.y = y2;
    click.left_held = true;
    control.mouse_event(click);
    click.kind = velk_mouse_input::move;
    click.x = 1 * 8 + 4;
    control.mouse_event(click);
    click.kind = velk_mouse_input::left_up;
    click.left_held = false;
    control.mouse_event(click);
    EXPECT_EQ(control.selection_text(), L"ne\u0301");
}

TEST_F(utf8_text_test, search_finds_accented_words_and_never_half_a_character) {
    ansi.xdisplay_ansi_text(
        "a caf\xC3\xA9 \x1b[31m\xC3\xBC"
        "ber \xC3\x9C"
        "BER\n");
    scrollback_search search;
    ASSERT_TRUE(
        search.set_needle("\xC3\xBC"
                          "ber"));
    std::vector<text_match> found;
    for (size_t page = 0; page < control.store().arena_page_count(); ++page)
        search.matches_in_page(control.store(), page, found);
    ASSERT_EQ(found.size(), 1u);  // folding covers A to Z only: the capital U umlaut is another letter
    std::string text;
    control.store().for_each_text_span(found[0].begin, found[0].end,
                                       [&](const char* p, size_t n) { text.append(p, n); });
    EXPECT_EQ(text,
              "\xC3\xBC"
              "ber");
    // A needle cut at its limit keeps whole characters.
    std::string long_needle(scrollback_search::max_needle - 1, 'x');
    long_needle += "\xC3\xA9";
    search.set_needle(long_needle);
    EXPECT_EQ(search.needle().size(), scrollback_search::max_needle - 1);
}

// A glyph set with no toolkit behind it: every character beyond ASCII is the fallback box.
TEST_F(utf8_text_test, the_renderer_draws_wide_characters_in_two_cells_and_marks_over_their_letter) {
    velk_glyph_set font;
    text_test::fill_block_font(font);
    velk_text_renderer renderer;
    auto draw = [&](const std::string& line) {
        control.clear_text();
        control.add_text(line.c_str());
        velk_bitmap bitmap(800, 240);
        renderer.invalidate();
        renderer.paint(control, font, bitmap, 0);
        return bitmap;
    };
    const int border = control.border_thickness();
    const int y = 240 - 12 - border - 1;  // the newest row
    auto column_lit = [&](const velk_bitmap& b, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int yy = y; yy < y + 12; ++yy)
                if (b.get_color(border + x, yy) != velk_color(0, 0, 0))
                    return true;
        return false;
    };
    // The box of a wide character fills two cells and stays inside them; the x after it is in
    // the fourth cell.
    velk_bitmap wide = draw("a\xE4\xBD\xA0x");
    EXPECT_TRUE(column_lit(wide, 8, 10));
    EXPECT_TRUE(column_lit(wide, 21, 24));
    velk_bitmap plain = draw("aaax");
    for (int x = 24; x < 32; ++x)
        for (int yy = y; yy < y + 12; ++yy)
            EXPECT_EQ(wide.get_color(border + x, yy), plain.get_color(border + x, yy)) << x << "," << yy;
    // A combining mark moves nothing after it.
    velk_bitmap marked = draw("e\xCC\x81x");
    velk_bitmap bare = draw("ex");
    for (int x = 8; x < 16; ++x)
        for (int yy = y; yy < y + 12; ++yy)
            EXPECT_EQ(marked.get_color(border + x, yy), bare.get_color(border + x, yy));
    EXPECT_TRUE(font.is_fallback(0x4F60));
    EXPECT_EQ(font.glyph_for(0x4F60).width(), 16);
}

TEST(utf8_cells, widths_of_the_characters_a_game_says) {
    EXPECT_EQ(utf8::cells('a'), 1);
    EXPECT_EQ(utf8::cells(0xE9), 1);     // e acute
    EXPECT_EQ(utf8::cells(0x2014), 1);   // em dash
    EXPECT_EQ(utf8::cells(0x201C), 1);   // quotation mark
    EXPECT_EQ(utf8::cells(0x4F60), 2);   // CJK
    EXPECT_EQ(utf8::cells(0xAC00), 2);   // Hangul
    EXPECT_EQ(utf8::cells(0x1F680), 2);  // rocket
    EXPECT_EQ(utf8::cells(0x301), 0);    // combining acute
    EXPECT_EQ(utf8::cells(0x200B), 0);   // zero-width space
    // The platform's own wide form: one unit where wchar_t is 32 bits, a surrogate pair on Windows.
    EXPECT_EQ(utf8::to_wide("\xF0\x9F\x9A\x80"), std::wstring(L"\U0001F680"));
}

TEST(utf8_session_log, the_html_log_declares_utf8_and_starts_with_the_session) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("utf8_session_log_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    velk_text_store store;
    int widths[256];
    text_test::fixed_widths(widths);
    store.set_char_widths(widths);
    store.set_wrap_width(800);
    store.relayout();
    store.add_text("password: \n", 11);
    // The log is switched on a moment after log-in: it still starts where the session did.
    const session_log::origin session_start = session_log::end_of(store);
    store.set_color(0x00ff00);
    const std::string welcome = "Welcome aboard, caf\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x9A\x80\n";
    store.add_text(welcome.data(), welcome.size());
    velk_test_clock_set_ms(1767225600000ull);
    session_log log;
    log.start(folder.string(), "Vela", true, store, &session_start);
    log.collect(store);
    log.stop();
    velk_test_clock_release();
    std::ifstream in(folder / (session_log::date_of(1767225600) + ".html"), std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    in.close();  // Windows removes no file that is still open
    EXPECT_NE(page.str().find("<meta charset=\"UTF-8\">"), std::string::npos) << page.str();
    EXPECT_EQ(page.str().find("8859"), std::string::npos);
    EXPECT_NE(page.str().find("<span style=\"color:#00ff00\">" + welcome), std::string::npos) << page.str();
    EXPECT_EQ(page.str().find("password"), std::string::npos);
    fs::remove_all(folder);
}

}  // namespace
