// A scrollback as a screen reader reads it, without a screen: the received lines with their colour
// notation gone, the review outline's place as the caret, and a flood told once.
#include "text/scrollback_accessible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/scrollback_lines.h"
#include "text/velk_ansi_model.h"
#include "text_test_support.h"

namespace {

// Turns each listener callback into one string so a test can compare the whole event sequence at
// once. The removed text and the inserted length are ignored.
struct recorder : accessible_text_listener {
    std::vector<std::string> events;
    void text_removed(int offset, int length, const std::string&) override {
        events.push_back("removed " + std::to_string(offset) + " " + std::to_string(length));
    }
    void text_inserted(int offset, int, const std::string& text) override {
        events.push_back("inserted " + std::to_string(offset) + " " + text);
    }
    void caret_moved(int offset) override { events.push_back("caret " + std::to_string(offset)); }
};

class scrollback_accessible_text_test : public ::testing::Test {
  protected:
    void SetUp() override { text_test::setup_model(control, 324, 124); }
    // Members are built in declaration order, so this runs before the model below is constructed.
    text_test::timer_reset reset_timers;
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
    scrollback_accessible_text reader{control};
};

TEST_F(scrollback_accessible_text_test, holds_the_received_lines_and_tells_the_newest) {
    accessible_text& text = reader.text();
    ansi.xdisplay_ansi_text("\x1b[31mRed alert\x1b[0m\r\nYou see a ");
    // The first sync with no listener takes in the current text silently, so only later arrivals
    // are reported.
    text.sync(nullptr);
    EXPECT_EQ(text.text(0, -1), "Red alert\nYou see a ");
    recorder events;
    ansi.xdisplay_ansi_text("ship.\nIt jumps.\n");
    text.sync(&events);
    // Offset 20 is where the earlier text ended: "Red alert" plus its line end is 10 characters
    // and "You see a " another 10. The trailing line end is not part of the insertion.
    EXPECT_EQ(events.events, (std::vector<std::string>{"inserted 20 ship.\nIt jumps."}));
    int start = 0, end = 0;
    EXPECT_EQ(text.text_at(text.caret_offset(), text_boundary::line_start, &start, &end), "It jumps.");
}

TEST_F(scrollback_accessible_text_test, the_review_outline_is_the_caret) {
    accessible_text& text = reader.text();
    scrollback_lines lines(control);
    ansi.xdisplay_ansi_text("first line\nsecond line\nthird\n");
    text.sync(nullptr);
    recorder events;
    uint64_t begin = 0, end = 0;
    ASSERT_TRUE(lines.line_range(1, &begin, &end));
    control.set_review_outline(begin, end, 7);
    text.sync(&events);
    control.clear_review_outline();
    text.sync(&events);
    EXPECT_EQ(events.events, (std::vector<std::string>{"caret 18", "caret 28"}));
}

TEST_F(scrollback_accessible_text_test, a_flood_is_told_once_with_the_newest_lines) {
    accessible_text& text = reader.text();
    text.sync(nullptr);
    recorder events;
    std::string flood;
    for (int i = 0; i < 20000; ++i) flood += "line " + std::to_string(i) + "\n";
    ansi.xdisplay_ansi_text(flood.c_str());
    text.sync(&events);
    // Twenty thousand lines in one sync give exactly one event. The held text is capped at the
    // default limit yet still ends with the newest line.
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_LE(text.lines_held(), accessible_text::default_line_limit);
    const std::string all = text.text(0, -1);
    EXPECT_EQ(all.substr(all.size() - 10), "line 19999");
}

}  // namespace
