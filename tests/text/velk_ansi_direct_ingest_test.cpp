// The one-pass path for ordinary game text against the parser alone: the same packets through a
// display with it and one without must leave the same store (arena bytes, rows, colours, counters),
// the same log, colour state, hook lines and log messages, whatever the text and wherever the
// packets break.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "text/velk_ansi_model.h"
#include "text/velk_ansi_palette.h"
#include "text_test_support.h"

namespace {

enum class font { fixed, proportional };
enum class hook { none, recording, busy };

struct display {
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
    std::vector<std::string> lines;

    display(bool direct, font f, int width, hook h) {
        ansi.set_direct_ingest(direct);
        int widths[256];
        text_test::fixed_widths(widths);
        if (f == font::proportional)
            for (int c = 0; c < 256; ++c) widths[c] = widths[c] ? 4 + c % 7 : 0;
        control.set_font_metrics(widths, text_test::glyph_height);
        control.set_client_size(width, 240);
        if (h == hook::none)
            return;
        ansi.line_received = [this, h](const char* line) {
            lines.push_back(std::string(line) + "@" + std::to_string(control.last_row()));
            // A hook that writes to the display and changes its colour in the middle of a packet.
            if (h == hook::busy && lines.size() % 3 == 0) {
                control.add_text("[hook]\n");
                ansi.set_ansi_codes(0x32, 1);
                ansi.xdisplay_ansi_text("\x1b[0mnested\n");
            }
        };
    }

    // Everything that can be read back, as text.
    std::string state() {
        const velk_text_store& store = control.store();
        std::string out;
        char line[160];
        snprintf(line, sizeof line, "end %llu text %llu adds %llu lines %zu strip %d colour %06x gen %llu\n",
                 (unsigned long long)store.text_end(), (unsigned long long)store.text_bytes(),
                 (unsigned long long)store.add_count(), store.logical_index(),
                 int(store.strip_leading_newlines()), unsigned(store.color()),
                 (unsigned long long)store.generation());
        out += line;
        for (uint64_t at = 0; at < store.text_end(); ++at) out += char(store.arena_byte(at));
        out += "\n";
        for (size_t r = 0; r < store.row_count(); ++r) {
            snprintf(line, sizeof line, "row %llu %06x %d|", (unsigned long long)store.row_start(r),
                     unsigned(store.row_start_color(r)), int(store.row_hard_break(r)));
            out += line;
            store.for_each_run(r, [&](const char* p, size_t n, uint32_t rgb) {
                snprintf(line, sizeof line, "@%06x:", unsigned(rgb));
                out += line;
                out.append(p, n);
            });
            out += "\n";
        }
        snprintf(line, sizeof line,
                 "anchor %lld text %06x background %06x flags %d code %d partial %d log %zu\n",
                 (long long)control.anchor_row(), unsigned(control.text_color().to_rgb()),
                 unsigned(control.background().to_rgb()), ansi.flags(), ansi.code(),
                 int(ansi.has_partial_line()), ansi.render_list().size());
        out += line;
        ansi.render_list().for_each([&](const velk_render_state& s, const char* p, size_t n, bool first) {
            if (first) {
                snprintf(line, sizeof line, "\n[%06x %d %d]", unsigned(s.rgb), s.flags, s.code);
                out += line;
            }
            out.append(p, n);
        });
        for (const std::string& l : lines) out += "\nhook " + l;
        return out;
    }
};

struct outcome {
    std::string state;
    std::string log;
};

// Feeds the packets (and, between them, what `between` does) to a display with or without the
// one-pass path.
outcome run(bool direct, const std::vector<std::string>& packets, font f, int width, hook h,
            const std::function<void(display&, size_t)>& between = nullptr) {
    log_capture capture;
    display d(direct, f, width, h);
    for (size_t i = 0; i < packets.size(); ++i) {
        d.ansi.xdisplay_ansi_text(packets[i].data(), packets[i].size());
        if (between)
            between(d, i);
    }
    d.ansi.flush_partial_line();
    outcome result{d.state(), capture.text()};
    // Rows laid out as the text came are those of a layout of the whole text at once.
    const std::string rows = text_test::rows_of(d.control);
    d.control.set_client_size(width + 8, 240);
    d.control.set_client_size(width, 240);
    EXPECT_EQ(text_test::rows_of(d.control), rows) << (direct ? "one pass" : "parser");
    return result;
}

void expect_same_both_ways(const std::vector<std::string>& packets, const std::string& what,
                           font f = font::fixed, int width = 800, hook h = hook::recording,
                           const std::function<void(display&, size_t)>& between = nullptr) {
    const outcome general = run(false, packets, f, width, h, between);
    const outcome direct = run(true, packets, f, width, h, between);
    EXPECT_EQ(direct.state, general.state) << what;
    EXPECT_EQ(direct.log, general.log) << what;
}

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

class ansi_direct_ingest_test : public ::testing::Test {
  protected:
    void SetUp() override {
        velk_set_palette_mode(0);
        velk_ansi_parser::set_non_ascii_as_dots(false);
        log_level = 2;  // the empty-flush message too
    }
    void TearDown() override {
        velk_set_palette_mode(0);
        log_level = 0;
    }
    text_test::timer_reset reset_timers;
};

const std::vector<std::string>& tricky_texts() {
    static const std::vector<std::string> texts = {
        "plain words\nand a second line\n",
        "\x1b[31mred\x1b[1mbright\x1b[0mdefault "
        "\x1b[32mgreen\x1b[2mdim\x1b[5mblink\x1b[7mreverse\x1b[22mnormal\n",
        "\x1b[1m\x1b[33mbold yellow\x1b[0m\x1b[0m\x1b[37mwhite\x1b[36m\x1b[34m\x1b[35mpurple\n",
        // 256 colours and true colour: one value per sequence, the rest shows as text.
        "\x1b[38;5;196mX\x1b[38;2;255;0;0mY\x1b[1;31mZ\n",
        // Empty, bad and overlong values, other final bytes, bare escapes.
        "a\x1b[mb\x1b[30mc\x1b[41md\x1b[99me\x1b[123456789012mf\x1b[2Jg\x1b[Kh\n",
        "bare\x1b escape\x1b\x1b[31mafter two\x1b"
        "c reset\n",
        "tail escape\x1b",
        "tail bracket\x1b[",
        "tail digits\x1b[3",
        // Line ends of every kind and control bytes.
        "carriage\rreturn\r\n\n\nblank lines\n\r\x01\x02\x7f\x1e~\x1c\n",
        "\x1b[32mgreen\r\n\x1b[0m\r\n\r\nplain\r\r\n\r\x1b[1mbright\r\n" + repeat("c", 1023) + "\r\n" +
            repeat("d", 1024) + "\r\n" + repeat("e", 1022) + "\r\n\r",
        "tab\tstops\t\tand\x1b[32m\tcolour\n",
        // Beyond ASCII, also cut by the packet end.
        "caf\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD \xE2\x80\x94 \xF0\x9F\x98\x80 bad \xC3 \xFF\xFE end\n",
        "\xE4\xBD",
        // Long lines: wrapped many times, beyond the parser's buffer and the line buffer.
        repeat("\x1b[36mwrapping \x1b[0mwords ", 200) + "\n",
        repeat("x", 1023) + "\n" + repeat("y", 1024) + "\n" + repeat("z", 1025) + "\x1b[31m" +
            repeat("w", 2100) + "\n",
        repeat("unbroken", 900) + "\x1b[33m" + repeat("more", 600) + "\n",
    };
    return texts;
}

TEST_F(ansi_direct_ingest_test, tricky_text_in_one_packet_and_split_at_every_offset) {
    for (const std::string& text : tricky_texts()) {
        // Leading newlines are stripped until the first text: start both with and without text.
        for (const std::string& lead : {std::string(), std::string("\n\nfirst\n")}) {
            const std::string whole = lead + text;
            expect_same_both_ways({whole}, whole);
            if (whole.size() > 300)
                continue;
            for (size_t cut = 1; cut < whole.size(); ++cut)
                expect_same_both_ways({whole.substr(0, cut), whole.substr(cut)},
                                      whole + " cut at " + std::to_string(cut));
        }
    }
}

TEST_F(ansi_direct_ingest_test, tricky_text_in_small_packets_fonts_widths_and_hooks) {
    std::string all;
    for (const std::string& text : tricky_texts()) all += text;
    for (size_t packet : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), size_t(4096)}) {
        std::vector<std::string> packets;
        for (size_t pos = 0; pos < all.size(); pos += packet) packets.push_back(all.substr(pos, packet));
        const std::string what = "packets of " + std::to_string(packet);
        expect_same_both_ways(packets, what);
        expect_same_both_ways(packets, what + ", proportional font", font::proportional);
        expect_same_both_ways(packets, what + ", narrow", font::fixed, 60);
        expect_same_both_ways(packets, what + ", no hook", font::fixed, 800, hook::none);
        expect_same_both_ways(packets, what + ", busy hook", font::fixed, 800, hook::busy);
    }
}

// Random game text with the odd oddity, in packets of random sizes, with other callers writing to the
// display, clearing it and changing the palette between packets.
TEST_F(ansi_direct_ingest_test, random_text_with_interruptions_between_packets) {
    std::mt19937 rng(11);
    const char* pieces[] = {"\x1b[31m", "\x1b[0m", "\x1b[1m", "\x1b[36m",    "\x1b[m", "\x1b[7m",
                            "\x1b[22m", "\n",      "\n\n",    "\t",          "\r",     "\x01",
                            "\xC3\xA9", "\x1b[9",  "\x1b",    "\x1b[38;5;1m"};
    std::string text;
    while (text.size() < 200000) {
        if (rng() % 3 == 0) {
            text += pieces[rng() % std::size(pieces)];
            continue;
        }
        const size_t word = 1 + rng() % (rng() % 50 == 0 ? 3000 : 10);
        for (size_t i = 0; i < word; ++i) text += char('a' + rng() % 26);
        text += ' ';
    }
    std::vector<std::string> packets;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = std::min(text.size() - pos, size_t(1 + rng() % 5000));
        packets.push_back(text.substr(pos, n));
        pos += n;
    }
    expect_same_both_ways(packets, "random packets", font::fixed, 800, hook::recording,
                          [](display& d, size_t i) {
                              if (i % 7 == 3)
                                  d.control.add_text("foreign\n");
                              if (i % 11 == 5)
                                  velk_set_palette_mode(int(i % 4));
                              if (i % 13 == 8)
                                  d.ansi.xdisplay_tilde_text("~Rtilde~O text\n");
                              if (i % 17 == 9)
                                  d.ansi.display_text("echo\n");
                              if (i == 60)
                                  d.ansi.clear_display();
                          });
}

}  // namespace
