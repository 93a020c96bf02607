/*
 * Tests the text side of speech. speech_line_splitter is fed bytes in any number of pieces: it
 * strips ANSI or tilde colour notation, cuts each line to a byte cap, returns completed lines and
 * holds the rest for take_partial_line. feed_newest keeps only the newest lines of each piece and
 * returns how many older lines had something to say. fed_whole_then_kept is a plain reference
 * model, and the real method must match it for every way of cutting the input. speakable_text
 * turns any bytes into valid UTF-8 without controls within a length limit, and spoken_form
 * shortens rulers, banners and bracketed numbers.
 */
#include "speech/speech_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One table row for the stripping test. It gives the notation, the raw input, the completed lines
// expected, and what should remain as the unfinished line.
struct strip_case {
    const char* name;
    speech_notation notation;
    std::string input;
    std::vector<std::string> lines;  // completed lines
    std::string partial;             // what is left after the last line end
};

// Returns only the lines completed by this one feed; an unfinished line stays inside the splitter.
std::vector<std::string> feed_all(speech_line_splitter& splitter, const std::string& input) {
    std::vector<std::string> lines;
    splitter.feed(input.data(), input.size(), &lines);
    return lines;
}

const std::string esc = "\x1b";

TEST(speech_line_splitter, removes_the_colour_notation_as_the_lines_arrive) {
    // Notable rows: a bare escape swallows the byte after it ("c"), but a line end right after an
    // escape is kept. A line of only escapes still yields an empty line. A control byte ends an
    // unfinished CSI and is itself dropped. A tab becomes a blank, while "\r" and other controls
    // vanish. Tilde codes vanish, "~~" becomes "~", and an unknown letter after "~" stays as text.
    const strip_case cases[] = {
        {"plain",
         speech_notation::ansi,
         "You see a ship.\nIt is red.\n",
         {"You see a ship.", "It is red."},
         ""},
        {"csi colour",
         speech_notation::ansi,
         esc + "[1m" + esc + "[31mRed alert" + esc + "[0m\n",
         {"Red alert"},
         ""},
        {"csi with parameters", speech_notation::ansi, esc + "[1;31;40mhot\n", {"hot"}, ""},
        {"csi cursor moves", speech_notation::ansi, esc + "[2J" + esc + "[10;1Hmap\n", {"map"}, ""},
        {"bare escape takes its command byte", speech_notation::ansi, esc + "cclear\n", {"clear"}, ""},
        {"escape before a line end keeps the line end",
         speech_notation::ansi,
         "a" + esc + "\nb\n",
         {"a", "b"},
         ""},
        {"a line of escapes only",
         speech_notation::ansi,
         esc + "[0m" + esc + "[1m" + esc + "[37m\n",
         {""},
         ""},
        {"csi cut by a control byte",
         speech_notation::ansi,
         esc + "[12\x07"
               "ok\n",
         {"ok"},
         ""},
        {"carriage returns and controls say nothing",
         speech_notation::ansi,
         "a\rb\x01"
         "c\tz\r\n",
         {"abc z"},
         ""},
        {"partial line kept", speech_notation::ansi, "line\nprompt> ", {"line"}, "prompt> "},
        {"tilde colour letters", speech_notation::tilde, "~R~Hred~O plain\n", {"red plain"}, ""},
        {"two tildes are one", speech_notation::tilde, "a ~~ b\n", {"a ~ b"}, ""},
        {"tilde and another byte stay text", speech_notation::tilde, "~x marks\n", {"~x marks"}, ""},
        {"tilde before a line end", speech_notation::tilde, "end~\nnext\n", {"end~", "next"}, ""},
        {"tilde notation leaves escapes alone", speech_notation::tilde, esc + "[31mx\n", {"[31mx"}, ""},
        {"ansi notation leaves tildes alone", speech_notation::ansi, "~Rx\n", {"~Rx"}, ""},
    };
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cap of 4096 bytes is far above every input here, so no row is cut by it.
        speech_line_splitter splitter(c.notation, 4096);
        EXPECT_EQ(feed_all(splitter, c.input), c.lines);
        EXPECT_EQ(splitter.take_partial_line(), c.partial);
    }
}

TEST(speech_line_splitter, a_sequence_split_between_packets_is_still_removed) {
    std::string text = "x" + esc + "[1;32mgreen" + esc + "[0m done\n";
    // Every cut from 0 to the full size is tried, including an empty first or second piece. The
    // result must be the same as an uncut feed.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        speech_line_splitter splitter(speech_notation::ansi, 4096);
        std::vector<std::string> lines;
        splitter.feed(text.data(), cut, &lines);
        splitter.feed(text.data() + cut, text.size() - cut, &lines);
        EXPECT_EQ(lines, std::vector<std::string>{"xgreen done"});
    }
}

TEST(speech_line_splitter, a_huge_line_keeps_only_its_start) {
    // The cap is 100 bytes. The mebibyte line is cut to its first 100 bytes, and the line after it
    // still arrives whole.
    speech_line_splitter splitter(speech_notation::ansi, 100);
    std::string huge(1 << 20, 'a');
    huge += "\nnext\n";
    std::vector<std::string> lines = feed_all(splitter, huge);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(100, 'a'));
    EXPECT_EQ(lines[1], "next");
}

// What feed_newest must give: the lines of each block fed the ordinary way, the newest
// `keep_newest` of each block kept and the older ones with something left to say counted.
struct newest_result {
    std::vector<std::string> lines;
    size_t counted = 0;
    std::string partial;
};

// Needed by EXPECT_EQ to compare results field by field.
bool operator==(const newest_result& a, const newest_result& b) {
    return a.lines == b.lines && a.counted == b.counted && a.partial == b.partial;
}

// Lets a failed EXPECT_EQ print both results in a readable form.
std::ostream& operator<<(std::ostream& out, const newest_result& r) {
    out << "counted " << r.counted << ", lines";
    for (const std::string& line : r.lines) out << " [" << line << "]";
    return out << ", partial [" << r.partial << "]";
}

// Adds up the counts returned by feed_newest over all blocks, then collects the unfinished line
// left at the end.
newest_result fed_newest(speech_notation notation, size_t keep_bytes, const std::vector<std::string>& blocks,
                         size_t keep_newest) {
    speech_line_splitter splitter(notation, keep_bytes);
    newest_result result;
    for (const std::string& block : blocks)
        result.counted += splitter.feed_newest(block.data(), block.size(), keep_newest, &result.lines);
    result.partial = splitter.take_partial_line();
    return result;
}

// Reference model: it feeds each block the ordinary way, then keeps that block's newest
// keep_newest lines. Older lines are counted only if they hold a byte other than a blank, so empty
// cleaned lines are not counted.
newest_result fed_whole_then_kept(speech_notation notation, size_t keep_bytes,
                                  const std::vector<std::string>& blocks, size_t keep_newest) {
    speech_line_splitter splitter(notation, keep_bytes);
    newest_result result;
    for (const std::string& block : blocks) {
        std::vector<std::string> lines = feed_all(splitter, block);
        // For example, 5 lines with keep_newest 2 give first_kept 3; with fewer lines than that,
        // every line is kept.
        size_t first_kept = lines.size() > keep_newest ? lines.size() - keep_newest : 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i >= first_kept)
                result.lines.push_back(lines[i]);
            else if (lines[i].find_first_not_of(' ') != std::string::npos)
                ++result.counted;
        }
    }
    result.partial = splitter.take_partial_line();
    return result;
}

TEST(speech_line_splitter, a_flood_keeps_its_newest_lines_and_counts_the_rest) {
    struct newest_case {
        const char* name;
        speech_notation notation;
        size_t keep_bytes;
        std::vector<std::string> blocks;
        size_t keep_newest;
        newest_result expected;
    };
    // Traced for the first row: the lines are a, b, an empty line, a line of only an escape, c, d
    // and e. The newest two, d and e, are kept, and a, b and c are counted as 3. In the last row
    // the cap is 8 bytes, so only "       y" keeps a letter within its first 8 bytes and is
    // counted.
    const newest_case cases[] = {
        {"many lines in one block, blank ones not counted",
         speech_notation::ansi,
         4096,
         {"a\nb\n\n" + esc + "[0m\r\nc\nd\ne\n"},
         2,
         {{"d", "e"}, 3, ""}},
        {"no more lines than may wait",
         speech_notation::ansi,
         4096,
         {"a\nb\npro"},
         5,
         {{"a", "b"}, 0, "pro"}},
        {"a line split across blocks is counted once",
         speech_notation::ansi,
         4096,
         {"par", "tial\nx\ny\nz\nq"},
         2,
         {{"y", "z"}, 2, "q"}},
        {"an escape split before the counted lines is still removed",
         speech_notation::ansi,
         4096,
         {"one\n" + esc + "[3", "2m\nred\nblue\n"},
         2,
         {{"one", "red", "blue"}, 0, ""}},
        {"an escape split at the boundary between counted and kept lines",
         speech_notation::ansi,
         4096,
         {"a\nb\nc" + esc + "[3", "1mred\n" + esc + "[0m\nlast\n"},
         1,
         {{"b", "last"}, 2, ""}},
        {"an escape left open by the last counted line",
         speech_notation::ansi,
         4096,
         {"a" + esc + "\nb" + esc + "[1\nc" + esc, "[0m\nlast\n"},
         1,
         {{"b", "last"}, 2, ""}},
        {"colour before the text of counted lines",
         speech_notation::ansi,
         4096,
         {esc + "[1;32mgreen\n" + esc + "[2J" + esc + "[H\n" + esc + "c\n" + esc + "cx\n" + esc + "[12\x07" +
          "\n" + "end\n"},
         1,
         {{"end"}, 2, ""}},
        {"tilde codes", speech_notation::tilde, 4096, {"~R~H\n~~\n~x\n~\nlast\n"}, 1, {{"last"}, 3, ""}},
        {"a long blank start is judged by the bytes kept",
         speech_notation::ansi,
         8,
         {"\t       x\n        ~\n       y\nlast\n"},
         1,
         {{"last"}, 1, ""}},
    };
    for (const newest_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the real method and the model must give the expected result, so a wrong model
        // cannot hide a wrong method.
        EXPECT_EQ(fed_newest(c.notation, c.keep_bytes, c.blocks, c.keep_newest), c.expected);
        EXPECT_EQ(fed_whole_then_kept(c.notation, c.keep_bytes, c.blocks, c.keep_newest), c.expected);
    }
}

TEST(speech_line_splitter, a_flood_cut_anywhere_counts_as_if_each_line_were_cleaned) {
    std::string text;
    // Six coloured lines, each followed by a line that holds only a reset escape, so every other
    // line is empty once cleaned.
    for (int i = 0; i < 6; ++i)
        text +=
            esc + "[1;3" + std::to_string(i) + "mline " + std::to_string(i) + esc + "[0m\r\n" + esc + "[0m\n";
    // The text ends with an unfinished CSI, which stays pending in the unfinished line whatever
    // the cuts.
    text += "prompt" + esc + "[";
    for (size_t keep_newest : {0u, 1u, 3u}) {
        for (size_t first = 0; first <= text.size(); ++first) {
            // The first cut takes every position and the second every seventh after it, giving
            // three blocks, any of which may be empty.
            for (size_t second = first; second <= text.size(); second += 7) {
                SCOPED_TRACE(testing::Message()
                             << "keep " << keep_newest << " cuts " << first << " " << second);
                std::vector<std::string> blocks = {text.substr(0, first), text.substr(first, second - first),
                                                   text.substr(second)};
                EXPECT_EQ(fed_newest(speech_notation::ansi, 4096, blocks, keep_newest),
                          fed_whole_then_kept(speech_notation::ansi, 4096, blocks, keep_newest));
            }
        }
    }
}

struct speakable_case {
    const char* name;
    std::string input;
    size_t limit;
    std::string expected;
};

// Invalid bytes are read as Latin-1: a byte from 0xA0 up becomes its two-byte character, and a C1
// byte becomes a blank. A truncated, overlong, surrogate or too-large sequence therefore breaks
// into such characters and blanks, and trailing blanks are trimmed. In the word-cut row, the
// 37-byte limit falls inside "hhhh", so the cut moves back to after "gggg", at 34 bytes.
TEST(speakable_text, is_valid_utf8_without_controls_and_within_its_length) {
    const speakable_case cases[] = {
        {"plain", "Hello there", 100, "Hello there"},
        {"blanks collapse and trim", "  a \t\t b  ", 100, "a b"},
        {"only blanks say nothing", " \t \x01 ", 100, ""},
        {"valid utf-8 stays", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80", 100,
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80"},
        {"a latin-1 byte becomes its character", "caf\xe9", 100, "caf\xc3\xa9"},
        {"c1 controls become blanks",
         "a\x85\x9b"
         "b",
         100, "a b"},
        {"a lone continuation byte",
         "a\x80"
         "b",
         100, "a b"},
        {"a truncated sequence at the end", "ab\xe2\x82", 100, "ab\xc3\xa2"},
        {"overlong encoding", "\xc0\xaf", 100, "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", 100, "\xc3\xad\xc2\xa0"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 100, "\xc3\xb4"},
        {"cut at a word boundary near the limit", "aaaa bbbb cccc dddd eeee ffff gggg hhhh", 37,
         "aaaa bbbb cccc dddd eeee ffff gggg"},
        {"cut inside a long word", std::string(50, 'x'), 20, std::string(20, 'x')},
        {"cut never splits a character", "aaaaaaaaa\xc3\xa9", 10, "aaaaaaaaa"},
    };
    for (const speakable_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(speakable_text(c.input, c.limit), c.expected);
    }
}

TEST(speakable_text, a_megabyte_line_is_cut_to_the_limit) {
    std::string huge;
    while (huge.size() < (1u << 20)) huge += "word\xff ";
    std::string spoken = speakable_text(huge, 1000);
    EXPECT_LE(spoken.size(), 1000u);
    // Cutting at a word boundary loses less than one word, so the result stays above 900 bytes.
    EXPECT_GT(spoken.size(), 900u);
    EXPECT_EQ(spoken.substr(0, 11), "word\xc3\xbf word");
}

TEST(spoken_form, rulers_banners_and_bracketed_numbers_get_a_short_form) {
    struct form_case {
        const char* name;
        std::string plain;
        std::string form;
        bool drawing;
    } cases[] = {
        {"ordinary text", "You dock at Vega...", "You dock at Vega...", false},
        {"a ruler alone", std::string(73, '-'), "", false},
        {"a ruler of a few signs", "  ___ ", "", false},
        {"a ruler round words", "===== Cargo =====", "  Cargo  ", false},
        {"a bracketed number alone", " [0] ", "0", false},
        {"brackets round words stay", "[ops] ready", "[ops] ready", false},
        {"a banner line", " / _ \\| '__\\ \\ / / _` | '_ \\", "", true},
        {"a banner of frames and a few letters", "|_|  |_|  |_|  |_| Q", "", true},
        {"a table row is text", "| Ore | 40 tons | Vega |", "| Ore | 40 tons | Vega |", false},
    };
    // A ruler becomes empty or leaves only the blanks around its words. A bracketed number alone
    // keeps just the number. Banner lines become empty and set the drawing flag, while a table row
    // with words stays text.
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Started at the opposite of the expected value, so each case proves spoken_form writes
        // the flag rather than leaving it.
        bool drawing = !c.drawing;
        EXPECT_EQ(spoken_form(c.plain, &drawing), c.form);
        EXPECT_EQ(drawing, c.drawing);
    }
}

}  // namespace
