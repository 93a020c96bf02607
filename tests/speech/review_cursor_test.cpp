#include "speech/review_cursor.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// A scrollback that holds at most `limit` lines and drops the oldest beyond.
class line_list : public review_text_source {
  public:
    explicit line_list(size_t limit = 1000) : limit_(limit) {}
    void append(const std::string& line) {
        lines_.push_back(line);
        while (lines_.size() > limit_) {
            lines_.pop_front();
            ++first_;
        }
    }
    void clear() {
        first_ += lines_.size();
        lines_.clear();
    }
    size_t line_count() const override { return lines_.size(); }
    uint64_t first_line_number() const override { return first_; }
    std::string line_text(size_t index) const override { return lines_[index]; }

  private:
    std::deque<std::string> lines_;
    uint64_t first_ = 0;
    size_t limit_;
};

TEST(review_cursor, moves_by_line_word_and_character) {
    line_list text;
    text.append("Bridge of the Kestrel");
    text.append("");
    text.append("  Exits: north, aft");
    review_cursor cursor(text);

    // Each step: the move, and what is spoken.
    struct step {
        std::string (review_cursor::*move)();
        const char* spoken;
    };
    const step steps[] = {
        {&review_cursor::line_up, "Exits: north, aft"},  // the first move reads the newest line
        {&review_cursor::where_am_i, "Line 3 of 3"},
        {&review_cursor::word_right, "Exits:"},
        {&review_cursor::word_right, "north,"},
        {&review_cursor::character_right, "o"},
        {&review_cursor::character_left, "n"},
        {&review_cursor::character_left, "space"},
        {&review_cursor::word_right, "north,"},
        {&review_cursor::word_right, "aft"},
        {&review_cursor::word_right, "Bottom"},
        {&review_cursor::word_left, "north,"},
        {&review_cursor::word_left, "Exits:"},
        {&review_cursor::word_left, "Kestrel"},  // over the blank line to the last word above
        {&review_cursor::where_am_i, "Line 1 of 3"},
        {&review_cursor::line_down, "Blank"},
        {&review_cursor::line_up, "Bridge of the Kestrel"},
        {&review_cursor::line_up, "Top: Bridge of the Kestrel"},
        {&review_cursor::character_left, "Line start"},
        {&review_cursor::character_right, "r"},
        {&review_cursor::last_line, "Exits: north, aft"},
        {&review_cursor::line_down, "Bottom: Exits: north, aft"},
        {&review_cursor::first_line, "Bridge of the Kestrel"},
        {&review_cursor::word_left, "Top"},
    };
    int n = 0;
    for (const step& s : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ((cursor.*s.move)(), s.spoken);
    }
}

TEST(review_cursor, stays_on_its_line_while_lines_arrive_and_old_ones_go) {
    line_list text(5);
    for (int i = 0; i < 5; ++i) text.append("line " + std::to_string(i));
    review_cursor cursor(text);
    cursor.line_up();
    EXPECT_EQ(cursor.line_up(), "line 3");
    text.append("line 5");
    text.append("line 6");  // lines 0 and 1 dropped
    EXPECT_EQ(cursor.current_line(), "line 3");
    EXPECT_EQ(cursor.where_am_i(), "Line 2 of 5");
    EXPECT_EQ(cursor.line_down(), "line 4");
    EXPECT_EQ(cursor.copy_line(), "line 4");

    // Its own line dropped: the oldest held line is the nearest.
    for (int i = 7; i < 12; ++i) text.append("line " + std::to_string(i));
    EXPECT_EQ(cursor.current_line(), "line 7");
    text.clear();
    EXPECT_EQ(cursor.current_line(), "No text");
    EXPECT_EQ(cursor.copy_line(), "");
    text.append("fresh");
    EXPECT_EQ(cursor.line_up(), "fresh");
}

TEST(review_cursor, speaks_review_text_safely) {
    line_list text;
    text.append(std::string(5000, 'x'));
    text.append("\x1b\x01 caf\xe9");
    review_cursor cursor(text);
    EXPECT_EQ(cursor.line_up(), "caf\xc3\xa9");
    EXPECT_LE(cursor.line_up().size(), 1000u);
    EXPECT_EQ(cursor.copy_line().size(), 5000u);  // the clipboard gets the whole line
}

}  // namespace

TEST(review_cursor, follows_new_text_until_the_player_moves_it_then_stays) {
    line_list text(3);
    text.append("Docked at Base");
    text.append("Fuel 40 of 50");
    review_cursor cursor(text);
    cursor.follow_newest();
    EXPECT_TRUE(cursor.following());
    EXPECT_EQ(cursor.current_line(), "Fuel 40 of 50");
    // New lines (and the oldest dropped): the cursor is on the newest each time.
    text.append("A ship arrives");
    EXPECT_EQ(cursor.current_line(), "A ship arrives");
    text.append("It hails you");
    EXPECT_EQ(cursor.current_line(), "It hails you");
    EXPECT_EQ(cursor.where_am_i(), "Line 3 of 3");
    // The first move goes on from the newest line read, and the cursor stays where it was moved.
    EXPECT_EQ(cursor.line_up(), "A ship arrives");
    EXPECT_FALSE(cursor.following());
    text.append("Welcome");
    EXPECT_EQ(cursor.current_line(), "A ship arrives");
    // Forgetting the place ends the following too.
    cursor.follow_newest();
    cursor.reset();
    EXPECT_FALSE(cursor.following());
}
