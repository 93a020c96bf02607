// The text a screen reader reads of an owner-drawn text window, without a screen: what it holds,
// the events it raises (and that the text can be read at each), the caret and the pieces round an
// offset.
#include "widgets/core/accessible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An in-memory line source. first is the number of the oldest held line. drop raises it, so the
// remaining lines keep their numbers. caret reports its position and returns placed, which says
// whether a review position is set.
struct fake_source : accessible_text_source {
    std::vector<std::string> lines;
    uint64_t first = 0;
    bool placed = false;
    uint64_t caret_line = 0;
    size_t caret_byte = 0;

    size_t line_count() const override { return lines.size(); }
    uint64_t first_line_number() const override { return first; }
    // An index past the end gives an empty line instead of failing.
    std::string line_text(size_t index) const override { return index < lines.size() ? lines[index] : ""; }
    bool caret(uint64_t* line, size_t* byte) const override {
        *line = caret_line;
        *byte = caret_byte;
        return placed;
    }
    void add(const std::string& line) { lines.push_back(line); }
    void drop(size_t n) {
        lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(n));
        first += n;
    }
};

// One listener call as recorded. operator== lets whole event lists be compared with EXPECT_EQ, and
// operator<< prints them when a comparison fails.
struct event {
    char kind;  // 'r' removed, 'i' inserted, 'c' caret
    int offset;
    int length;
    std::string text;
    bool operator==(const event& o) const {
        return kind == o.kind && offset == o.offset && length == o.length && text == o.text;
    }
};

std::ostream& operator<<(std::ostream& out, const event& e) {
    return out << e.kind << "(" << e.offset << "," << e.length << ",\"" << e.text << "\")";
}

// Checks at each event that the text it names can be read at that moment, as the accessibility
// bridge reads it.
struct recorder : accessible_text_listener {
    explicit recorder(const accessible_text& t) : text(t) {}
    const accessible_text& text;
    std::vector<event> events;
    // The removed text must still be readable when this is called. The listener is told before the
    // text goes, and insertions are told after the new text is in place.
    void text_removed(int offset, int length, const std::string& removed) override {
        EXPECT_EQ(text.text(offset, offset + length), removed) << "removed text no longer readable";
        events.push_back({'r', offset, length, removed});
    }
    void text_inserted(int offset, int length, const std::string& inserted) override {
        EXPECT_EQ(text.text(offset, offset + length), inserted) << "inserted text not readable yet";
        events.push_back({'i', offset, length, inserted});
    }
    void caret_moved(int offset) override {
        EXPECT_EQ(text.caret_offset(), offset);
        events.push_back({'c', offset, 0, ""});
    }
};

// "café €" is 6 characters in 9 bytes, so "Hello\n" plus that line is 12 characters. Offset 9 is
// é, 11 is €, and 12 is past the end, which gives 0. text(6, 10) covers characters 6 to 9.
TEST(accessible_text, holds_the_lines_joined_and_counts_characters_not_bytes) {
    fake_source source;
    source.add("Hello");
    source.add("caf\xc3\xa9 \xe2\x82\xac");  // "café €"
    accessible_text text(&source);
    // A null listener loads the text without raising events.
    text.sync(nullptr);
    EXPECT_EQ(text.text(0, -1), "Hello\ncaf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(text.character_count(), 12);
    EXPECT_EQ(text.text(6, 10), "caf\xc3\xa9");
    EXPECT_EQ(text.character_at(9), 0xe9u);
    EXPECT_EQ(text.character_at(11), 0x20acu);
    EXPECT_EQ(text.character_at(12), 0u);
    // Nothing placed: the caret follows the newest text.
    EXPECT_EQ(text.caret_offset(), 12);
}

TEST(accessible_text, a_new_line_and_a_growing_line_are_one_insertion_each_at_the_end) {
    fake_source source;
    source.add("one");
    accessible_text text(&source);
    recorder events(text);
    text.sync(&events);
    // The first sync tells the whole initial text as one insertion at offset 0.
    ASSERT_EQ(events.events, (std::vector<event>{{'i', 0, 3, "one"}}));

    events.events.clear();
    source.add("tw");
    text.sync(&events);
    source.lines.back() = "two";
    text.sync(&events);
    text.sync(&events);  // nothing new: nothing told
    // A new line is told as the newline plus its text, at the old end (offset 3). Growing that
    // line adds only "o" at offset 6.
    EXPECT_EQ(events.events, (std::vector<event>{{'i', 3, 3, "\ntw"}, {'i', 6, 1, "o"}}));
    EXPECT_EQ(text.text(0, -1), "one\ntwo");

    // A line rewritten in place (not grown) goes and comes back.
    events.events.clear();
    source.lines.back() = "2";
    text.sync(&events);
    // "one\n" is 4 characters, so the rewritten last line is removed at offset 4 with its 3
    // characters and then inserted again.
    EXPECT_EQ(events.events, (std::vector<event>{{'r', 4, 3, "two"}, {'i', 4, 1, "2"}}));
    EXPECT_EQ(text.text(0, -1), "one\n2");
}

TEST(accessible_text, a_flood_between_two_looks_is_one_insertion_of_the_newest_lines) {
    fake_source source;
    for (int i = 0; i < 10; ++i) source.add("old " + std::to_string(i));
    accessible_text text(&source, 100);
    text.sync(nullptr);
    recorder events(text);
    for (int i = 0; i < 50000; ++i) source.add("line " + std::to_string(i));
    text.sync(&events);
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[0].kind, 'r');
    EXPECT_EQ(events.events[0].offset, 0);
    EXPECT_EQ(events.events[1].kind, 'i');
    EXPECT_EQ(text.lines_held(), 100u);
    EXPECT_EQ(text.first_line_number(), 50010u - 100u);
    const std::string all = text.text(0, -1);
    EXPECT_EQ(all.substr(0, 9), "line 4990");
    EXPECT_EQ(all.substr(all.size() - 10), "line 49999");
}

TEST(accessible_text, old_lines_leave_in_batches_at_the_front) {
    fake_source source;
    // A limit of 8 lines. Lines beyond it leave two at a time, so at most 10 are ever held.
    accessible_text text(&source, 8);
    recorder events(text);
    int removals = 0;
    for (int i = 0; i < 40; ++i) {
        source.add("l" + std::to_string(i));
        text.sync(&events);
        EXPECT_LE(text.lines_held(), 10u);
    }
    for (const event& e : events.events) removals += e.kind == 'r' ? 1 : 0;
    // One removal per batch of two lines beyond the limit, not one per line.
    EXPECT_GT(removals, 0);
    // With batches of two among 40 lines, there are at most 13 removals.
    EXPECT_LE(removals, 40 / 3);
    // Lines the source itself drops go too.
    events.events.clear();
    const size_t held = text.lines_held();
    // The source forgets all lines but the last. The accessible text follows with a single removal
    // event.
    source.drop(source.lines.size() - 1);
    text.sync(&events);
    EXPECT_EQ(text.lines_held(), 1u);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].kind, 'r');
    EXPECT_GT(held, 1u);
    EXPECT_EQ(text.text(0, -1), "l39");
}

TEST(accessible_text, a_clear_removes_everything_and_new_text_follows) {
    fake_source source;
    source.add("a");
    source.add("b");
    accessible_text text(&source);
    text.sync(nullptr);
    recorder events(text);
    source.lines.clear();
    // The source is cleared and first moves past the two lost lines. The old text goes as one
    // removal of "a\nb", 3 characters, and "c" then arrives at offset 0.
    source.first += 2;
    text.sync(&events);
    source.add("c");
    text.sync(&events);
    EXPECT_EQ(events.events, (std::vector<event>{{'r', 0, 3, "a\nb"}, {'i', 0, 1, "c"}}));
    EXPECT_EQ(text.character_count(), 1);
}

TEST(accessible_text, the_caret_is_the_placed_review_position_and_moves_are_told_once) {
    fake_source source;
    source.add("first line");
    source.add("second line");
    accessible_text text(&source);
    recorder events(text);
    text.sync(&events);
    events.events.clear();

    source.placed = true;
    source.caret_line = 1;
    source.caret_byte = 7;
    text.sync(&events);
    EXPECT_EQ(text.caret_offset(), 18);
    // The same position again raises no event, which is why only one 'c' event appears for 18.
    text.sync(&events);
    source.caret_byte = 0;
    text.sync(&events);
    // New text does not move a placed caret.
    source.add("third");
    text.sync(&events);
    EXPECT_EQ(events.events,
              (std::vector<event>{{'c', 18, 0, ""}, {'c', 11, 0, ""}, {'i', 22, 6, "\nthird"}}));
    EXPECT_EQ(text.caret_offset(), 11);

    // Back to following: the caret goes to the end.
    events.events.clear();
    source.placed = false;
    text.sync(&events);
    // With the caret no longer placed, it goes to the end: 22 + 6 = 28.
    EXPECT_EQ(events.events, (std::vector<event>{{'c', 28, 0, ""}}));
    // A byte offset past its line stops at the line's end.
    source.placed = true;
    source.caret_line = 0;
    source.caret_byte = 99;
    text.sync(nullptr);
    EXPECT_EQ(text.caret_offset(), 10);
}

// A word_start piece runs from a word's start to the next word's start, including the blanks after
// it. A word_end piece runs from the previous word's end to this word's end. line_start pieces
// keep the newline at their end, and line_end pieces keep the newline before them. At offset 25,
// the end of the text, the last word or line is returned.
TEST(accessible_text, pieces_round_an_offset_by_character_word_and_line) {
    fake_source source;
    source.add("You see  a ship.");
    source.add("It jumps");
    accessible_text text(&source);
    text.sync(nullptr);
    // "You see  a ship.\nIt jumps": offsets 0..24, 25 characters.
    struct row {
        int offset;
        text_boundary boundary;
        std::string piece;
        int start, end;
    } rows[] = {
        {0, text_boundary::character, "Y", 0, 1},
        {25, text_boundary::character, "", 25, 25},
        {5, text_boundary::word_start, "see  ", 4, 9},
        {7, text_boundary::word_start, "see  ", 4, 9},  // on the blanks: the word before
        {9, text_boundary::word_start, "a ", 9, 11},
        {13, text_boundary::word_start, "ship.\n", 11, 17},
        {24, text_boundary::word_start, "jumps", 20, 25},
        {25, text_boundary::word_start, "jumps", 20, 25},  // at the end: the last word
        {5, text_boundary::word_end, " see", 3, 7},
        {0, text_boundary::word_end, "You", 0, 3},
        {3, text_boundary::line_start, "You see  a ship.\n", 0, 17},
        {17, text_boundary::line_start, "It jumps", 17, 25},
        {25, text_boundary::line_start, "It jumps", 17, 25},
        {3, text_boundary::line_end, "You see  a ship.", 0, 16},
        {20, text_boundary::line_end, "\nIt jumps", 16, 25},
    };
    for (const row& r : rows) {
        int start = -1, end = -1;
        EXPECT_EQ(text.text_at(r.offset, r.boundary, &start, &end), r.piece)
            << "offset " << r.offset << " boundary " << int(r.boundary);
        EXPECT_EQ(start, r.start) << "offset " << r.offset << " boundary " << int(r.boundary);
        EXPECT_EQ(end, r.end) << "offset " << r.offset << " boundary " << int(r.boundary);
    }
    // text_before gives the line before the one at offset 20, and text_after gives the line after
    // the one at offset 3. There is nothing after the last line, and a negative offset gives an
    // empty piece.
    int start = 0, end = 0;
    EXPECT_EQ(text.text_before(20, text_boundary::line_start, &start, &end), "You see  a ship.\n");
    EXPECT_EQ(text.text_after(3, text_boundary::line_start, &start, &end), "It jumps");
    EXPECT_EQ(start, 17);
    EXPECT_EQ(text.text_after(20, text_boundary::line_start, &start, &end), "");
    EXPECT_EQ(text.text_at(-3, text_boundary::line_start, &start, &end), "");
}

TEST(accessible_text, bad_bytes_are_repaired_and_long_lines_cut_at_a_character) {
    fake_source source;
    source.add(
        std::string("a\xff\xfe"
                    "b\0c",
                    6));
    source.add(std::string(10, 'x') + "\xc3\xa9");
    // Up to 10 lines with at most 11 bytes each. The second line is 10 x's and then a two-byte é,
    // and a cut at 11 bytes would fall inside the é, so the line ends after the x's. The NUL byte
    // shows as a blank.
    accessible_text text(&source, 10, 11);
    text.sync(nullptr);
    // Every byte that starts no character becomes ".", and the cut never splits a character.
    EXPECT_EQ(text.text(0, -1), "a..b c\nxxxxxxxxxx");
}

}  // namespace
