/*
 * Drives text into a velk_ansi_model bound to a velk_textctrl_model and checks what comes out: the
 * colour runs of each row, the background, the HTML and plain exports, the line hook, the new-text
 * mark and the memory held. Each test gets a fresh fixture whose ansi member writes into its
 * control member, laid out at 800 by 240 with palette mode 0. The palette mode is set through free
 * functions, so SetUp and TearDown both reset it and no test leaks its palette into the next. Most
 * checks read the result back through runs(), which flattens the store into one comparable string.
 */
#include "text/velk_ansi_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "foundation/tick_timer.h"
#include "text/velk_ansi_palette.h"
#include "text_test_support.h"

namespace {

class ansi_model_test : public ::testing::Test {
  protected:
    void SetUp() override {
        velk_set_palette_mode(0);
        text_test::setup_model(control, 800, 240);
    }
    void TearDown() override { velk_set_palette_mode(0); }
    // "text@rrggbb" for each colour run of every row, rows separated by "|".
    std::string runs() {
        std::string out;
        char rgb[16];
        // Rows run from 0 through last_row inclusive, and empty runs are skipped, so a row holding
        // no text still adds its "|"; that is why "\x1b[m" alone gives "|".
        for (int64_t r = 0; r <= control.last_row(); ++r) {
            control.store().for_each_run(size_t(r), [&](const char* p, size_t n, uint32_t c) {
                if (n == 0)
                    return;
                // Sixteen bytes hold "@", six hex digits, a space and the terminator with room to
                // spare.
                snprintf(rgb, sizeof rgb, "@%06x ", unsigned(c));
                out += std::string(p, n) + rgb;
            });
            out += "|";
        }
        return out;
    }

    text_test::timer_reset reset_timers;
    // The ansi member is constructed from control, and members are initialised in declaration
    // order, so control has to stay declared first.
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
};

TEST_F(ansi_model_test, ansi_sequences_change_colours_as_the_game_sends_them) {
    struct ansi_case {
        std::string input;
        std::string runs;
    } cases[] = {
        {"plain", "plain@a0a0a0 |"},
        {"\x1b[31mred\x1b[1mbright\x1b[0mdefault", "red@aa0000 bright@ff5555 default@a0a0a0 |"},
        // Only one value per sequence: the semicolon ends it and the rest is text.
        {"\x1b[1;31mX", "31mX@a0a0a0 |"},
        // Black and background colours are refused; the colour stays.
        {"\x1b[32mg\x1b[30mstill\x1b[41mgreen", "gstillgreen@00aa00 |"},
        {"a\xe9\x7f\x01\r\x1b"
         "b",
         "a.@a0a0a0 |"},
        {"\x1b[2mdim\x1b[22mnormal", "dim@606060 normal@a0a0a0 |"},
        {"\x1b[m", "|"},
    };
    for (const ansi_case& c : cases) {
        // Clearing first gives every case an empty display and the default colour, so one case's
        // colour cannot carry into the next.
        ansi.clear_display();
        ansi.xdisplay_ansi_text(c.input.data(), c.input.size());
        EXPECT_EQ(runs(), c.runs) << c.input;
    }
}

TEST_F(ansi_model_test, a_sequence_split_across_packets_is_still_understood) {
    // The escape, the bracket with its first digit and the rest arrive in three calls; the
    // half-read sequence has to survive between calls for "two" to come out in colour 33.
    ansi.xdisplay_ansi_text("one\x1b");
    ansi.xdisplay_ansi_text("[3");
    ansi.xdisplay_ansi_text("3mtwo");
    EXPECT_EQ(runs(), "one@a0a0a0 two@aa8800 |");
}

TEST_F(ansi_model_test, thousands_of_digits_are_a_bad_value_not_an_overflow) {
    log_capture capture;
    // Five thousand nines fit no integer type, so the value must be refused and logged while the
    // text after it keeps the default colour.
    std::string input = "\x1b[" + std::string(5000, '9') + "mtext";
    ansi.xdisplay_ansi_text(input.data(), input.size());
    EXPECT_EQ(runs(), "text@a0a0a0 |");
    EXPECT_TRUE(capture.contains("process_ansi_m_code() - bad value"));
}

TEST_F(ansi_model_test, reverse_turns_the_whole_background_grey_until_the_next_change) {
    ansi.xdisplay_ansi_text("\x1b[7mrev");
    EXPECT_EQ(control.background(), velk_color(64, 64, 64));
    ansi.xdisplay_ansi_text("\x1b[0mnormal");
    EXPECT_EQ(control.background(), velk_color(0, 0, 0));
}

TEST_F(ansi_model_test, reset_sequence_scrolls_old_text_out_of_view) {
    // The "\x1bc" reset pushes padding rows after the old text, so with 10 visible rows "new"
    // lands on row 1 + 20 + 1 = 22, and it starts in the default colour rather than red.
    ansi.xdisplay_ansi_text(
        "old\n\x1b[31mred\x1b"
        "cnew");
    int rows = control.visible_rows();
    EXPECT_EQ(control.last_row(), 1 + 2 * rows + 1);
    EXPECT_EQ(control.store().row_text(size_t(control.last_row())), "new");
    EXPECT_EQ(control.store().row_start_color(size_t(control.last_row())), 0xa0a0a0u);
}

TEST_F(ansi_model_test, tilde_codes_of_channel_messages) {
    struct tilde_case {
        const char* input;
        const char* runs;
    } cases[] = {
        {"~Rred~Hbright~Odefault", "red@aa0000 bright@ff5555 default@a0a0a0 |"},
        {"a~~b~xc", "a~b~xc@a0a0a0 |"},
        {"~Fdim~Bblue", "dim@606060 blue@000088 |"},
        {"\x1b[31mno ansi", "[31mno ansi@a0a0a0 |"},
        {"~\nx", "~@a0a0a0 |x@a0a0a0 |"},
        {"end~", "end@a0a0a0 |"},
    };
    for (const tilde_case& c : cases) {
        ansi.clear_display();
        // Tilde text takes ~ codes only; the ANSI case shows an escape byte dropped and its "[31m"
        // kept as plain text.
        ansi.xdisplay_tilde_text(c.input);
        EXPECT_EQ(runs(), c.runs) << c.input;
    }
}

TEST_F(ansi_model_test, gmud_palette_swaps_plain_and_bright_white) {
    // Mode 3 shows bold white as grey and plain white as bright white, the reverse of the default
    // palette.
    velk_ansi_model::set_color_display_mode(3);
    ansi.xdisplay_ansi_text("\x1b[1m\x1b[37mgrey\x1b[0m\x1b[37mwhite");
    EXPECT_EQ(runs(), "grey@808080 white@ffffff |");
    velk_ansi_model::set_color_display_mode(17);  // unknown modes use the default palette
    EXPECT_EQ(velk_current_palette()[pal_white], 0xa0a0a0u);
}

TEST_F(ansi_model_test, html_export_escapes_tags_and_names_this_game) {
    ansi.xdisplay_ansi_text("\x1b[1m\x1b[31m<b>&\x1b[0m\nplain");
    // The time string is passed in and appears in the title unchanged, which keeps the expected
    // HTML fixed.
    std::string html = ansi.html_export("Sun Dec 13 00:00:00 2026");
    EXPECT_NE(html.find("<title>Quorvane Logfile - Sun Dec 13 00:00:00 2026</title>\n"), std::string::npos);
    EXPECT_EQ(html.find("Tarnholm"), std::string::npos);
    EXPECT_NE(html.find(".dwhite  {color:606060}\n.white   {color:a0a0a0}\n"), std::string::npos);
    EXPECT_NE(html.find(".bpurple {color:ff40ff}\n</style>\n</head>\n<body><pre><tt>\n"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"bred\">&lt;b&gt;&amp;</span><span class=\"white\">\nplain</span>"),
              std::string::npos)
        << html;
    // Twenty-eight characters is exactly the length of the closing
    // "\n</tt></pre></body>\n</html>\n".
    EXPECT_EQ(html.substr(html.size() - 28), "\n</tt></pre></body>\n</html>\n");
    // The plain export drops the escapes and does not HTML-escape, so the tag characters come back
    // as sent.
    EXPECT_EQ(ansi.plain_export(), "<b>&\nplain");
}

TEST_F(ansi_model_test, html_title_carries_the_local_time_in_ctime_form) {
    // ctime pads a one-digit day with a blank ("Dec  3"), which a hand-made format easily misses.
    const char* old_tz = getenv("TZ");
    // The old TZ value is copied into a string before setenv, which may change what getenv
    // returned.
    std::string saved = old_tz ? old_tz : "";
    // Forcing UTC and pinning the clock makes ctime's output fixed; both are restored before any
    // assertion can end the test.
    setenv("TZ", "UTC", 1);
    tzset();
    velk_test_clock_set_ms(1796281689ull * 1000);  // 2026-12-03 07:08:09 UTC
    std::string html = ansi.html_export();
    // The clock is released before TZ is restored, so later tests see the real time.
    velk_test_clock_release();
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_NE(html.find("<title>Quorvane Logfile - Thu Dec  3 07:08:09 2026</title>\n"), std::string::npos)
        << html.substr(0, 200);
}

TEST_F(ansi_model_test, the_log_keeps_long_runs_whole_and_leaves_out_text_added_around_it) {
    std::string long_run(20000, 'z');
    ansi.xdisplay_ansi_text(long_run.data(), long_run.size());
    // add_text writes only to the control: the display shows it but the log does not, as the
    // following plain_export check proves.
    control.add_text("direct\n");  // not through the display: not in the log
    ansi.xdisplay_ansi_text("\x1b[32mafter");
    EXPECT_EQ(ansi.plain_export(), long_run + "after");
    ansi.debug_fill();
    // The export after debug_fill shows only the added "\nend" beyond what was there before, so
    // debug_fill put nothing into the log.
    ansi.xdisplay_ansi_text("\nend");
    EXPECT_EQ(ansi.plain_export(), long_run + "after" + "\nend");
    // Clearing the display empties the log as well, and logging starts afresh.
    ansi.clear_display();
    EXPECT_EQ(ansi.plain_export(), "");
    ansi.xdisplay_ansi_text("fresh");
    EXPECT_EQ(ansi.plain_export(), "fresh");
}

TEST_F(ansi_model_test, completed_and_partial_lines_reach_the_line_hook) {
    std::vector<std::string> lines;
    ansi.line_received = [&](const char* line) { lines.push_back(line); };
    // "tw" and "o" from two packets reach the hook as one line "two"; "prompt> " has no newline
    // and is held as a partial line.
    ansi.xdisplay_ansi_text("one\ntw");
    ansi.xdisplay_ansi_text("o\nprompt> ");
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(ansi.has_partial_line());
    ansi.flush_partial_line();
    EXPECT_EQ(lines.back(), "prompt> ");
    EXPECT_FALSE(ansi.has_partial_line());
    // A second flush with nothing pending must not call the hook again, so the count stays at 3.
    ansi.flush_partial_line();
    EXPECT_EQ(lines.size(), 3u);
}

// Where the packets break must not matter: whole text at once, random slices and single bytes give
// the same rows, colours, log and hook lines (plain runs and mixed runs take different ways in).
TEST_F(ansi_model_test, packet_boundaries_change_nothing_that_is_stored_or_reported) {
    log_capture capture;  // the bad values below are logged
    // A fixed seed makes the same text and slice sizes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char* pieces[] = {"\x1b[31m",
                            "\x1b[0m",
                            "\x1b[1m",
                            "\x1b[36m",
                            "\t",
                            "\n",
                            "\n\n",
                            "\x01",
                            "\xe9",
                            "\x1b[9",
                            "\x1b"
                            "c",
                            "\x1e",
                            "~"};
    std::string text;
    while (text.size() < 60000) {
        if (rng() % 3 == 0) {
            text += pieces[rng() % std::size(pieces)];
            continue;
        }
        // Words are mostly up to 12 letters, but one in 20 may reach 400, which forces wrapping
        // across several rows.
        size_t word = 1 + rng() % (rng() % 20 == 0 ? 400 : 12);
        for (size_t i = 0; i < word; ++i) text += char('a' + rng() % 26);
        text += ' ';
    }
    // Each display records the last row at the moment of every hook call, so a line reported at a
    // different point in the layout is caught.
    struct display {
        velk_textctrl_model control;
        velk_ansi_model ansi{control};
        std::vector<std::string> lines;
        std::vector<int64_t> rows_seen;
        explicit display() {
            text_test::setup_model(control, 800, 240);
            ansi.line_received = [this](const char* line) {
                lines.push_back(line);
                rows_seen.push_back(control.last_row());
            };
        }
    };
    display whole, slices, bytes;
    whole.ansi.xdisplay_ansi_text(text.data(), text.size());
    for (size_t pos = 0; pos < text.size();) {
        // Slices run from 1 to 700 bytes, so escapes, multi-byte runs and line ends are cut at
        // random places.
        size_t n = std::min(text.size() - pos, size_t(1 + rng() % 700));
        slices.ansi.xdisplay_ansi_text(text.data() + pos, n);
        pos += n;
    }
    for (char c : text) bytes.ansi.xdisplay_ansi_text(&c, 1);

    std::string expected = text_test::rows_of(whole.control);
    // More than 500 rows shows the text really wrapped, so the row comparisons are not trivially
    // equal.
    ASSERT_GT(whole.control.last_row(), 500);
    for (display* other : {&slices, &bytes}) {
        EXPECT_EQ(text_test::rows_of(other->control), expected);
        EXPECT_EQ(other->ansi.plain_export(), whole.ansi.plain_export());
        // A fixed title keeps the timestamp out of the comparison.
        EXPECT_EQ(other->ansi.html_export("t"), whole.ansi.html_export("t"));
        EXPECT_EQ(other->lines, whole.lines);
        EXPECT_EQ(other->rows_seen, whole.rows_seen);
        for (int64_t r = 0; r <= whole.control.last_row(); ++r) {
            EXPECT_EQ(other->control.store().row_start_color(size_t(r)),
                      whole.control.store().row_start_color(size_t(r)));
            EXPECT_EQ(other->control.store().row_hard_break(size_t(r)),
                      whole.control.store().row_hard_break(size_t(r)));
        }
        EXPECT_EQ(other->control.anchor_row(), whole.control.anchor_row());
    }
    // And the same as laying the whole scrollback out again.
    whole.control.set_client_size(640, 240);
    whole.control.set_client_size(800, 240);
    EXPECT_EQ(text_test::rows_of(whole.control), expected);
}

// The fixed-pitch font lays plain lines out as they are written, so nothing is left to wrap when the
// packet ends: a following view must still move to the newest row.
TEST_F(ansi_model_test, a_following_view_moves_to_rows_laid_out_as_they_were_written) {
    ansi.xdisplay_ansi_text("first\n");
    for (const char* packet : {"second\nthird\n", "\x1b[32mgreen\n", "plain tail"}) {
        ansi.xdisplay_ansi_text(packet);
        EXPECT_EQ(control.anchor_row(), control.last_row()) << packet;
    }
    // Rows 0 to 4 hold "first", "second", "third", "green" and "plain tail"; the trailing newline
    // after "green" opens row 4 and nothing opens a row beyond it.
    EXPECT_EQ(control.last_row(), 4);
}

TEST_F(ansi_model_test, new_text_mark_is_set_by_any_input_and_cleared_by_the_owner) {
    EXPECT_FALSE(ansi.new_text());
    // An empty packet leaves the mark unset, while a single control byte through the tilde path
    // sets it even though it shows nothing.
    ansi.xdisplay_ansi_text("", 0);
    EXPECT_FALSE(ansi.new_text());
    ansi.xdisplay_tilde_text("\x01", 1);
    EXPECT_TRUE(ansi.new_text());
    ansi.clear_new_text_mark();
    EXPECT_FALSE(ansi.new_text());
}

// Every byte value, lone escapes at packet ends and a megabyte without a newline: nothing is lost
// beyond what the notation drops, and memory stays near the size of the text.
TEST_F(ansi_model_test, hostile_input_is_shown_or_dropped_and_memory_stays_bounded) {
    std::string all;
    // All 256 byte values are fed through both notations four times, each round ending with a lone
    // escape.
    for (int c = 0; c < 256; ++c) all += char(c);
    for (int i = 0; i < 4; ++i) {
        ansi.xdisplay_ansi_text(all.data(), all.size());
        ansi.xdisplay_tilde_text(all.data(), all.size());
        ansi.xdisplay_ansi_text("\x1b", 1);
    }
    std::string mb(1 << 20, 'q');
    ansi.xdisplay_ansi_text(mb.data(), mb.size());
    size_t held = control.store().bytes_held() + ansi.render_list().bytes_held();
    // About one megabyte of text plus a few kilobytes of junk must cost under four megabytes
    // across the store and the render list.
    EXPECT_LT(held, size_t(4) << 20);
    // The escape left open by the last packet takes the first byte of the next.
    EXPECT_NE(ansi.plain_export().find(mb.substr(1)), std::string::npos);
}

}  // namespace
