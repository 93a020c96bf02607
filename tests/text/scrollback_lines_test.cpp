/*
 * Checks scrollback lines, a view of the model's text as whole received lines. Colour codes and
 * carriage returns are removed, wrapped rows are joined, and numbering continues across a clear.
 * It also checks the review outline by reading the painted bitmap: it marks a line's rows, scrolls
 * an off-screen line into view, and leaves a followed view alone.
 */
#include "text/scrollback_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "text/velk_ansi_model.h"
#include "text/velk_text_renderer.h"
#include "text_test_support.h"

namespace {

class scrollback_lines_test : public ::testing::Test {
  protected:
    void SetUp() override {
        text_test::fill_block_font(font);
        // 40 columns, 10 rows of 12 pixels, a 2-pixel border.
        text_test::setup_model(control, 324, 124);
    }
    text_test::timer_reset reset_timers;
    velk_glyph_set font;
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
    scrollback_lines lines{control};
};

TEST_F(scrollback_lines_test, lines_are_the_received_lines_without_colour_or_carriage_returns) {
    struct line_case {
        const char* received;
        std::vector<std::string> expected;
    };
    const line_case cases[] = {
        {"", {}},
        {"one\n", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"\x1b[31mred\x1b[0m and \x1b[32mgreen\x1b[0m\r\nnext\r\n", {"red and green", "next"}},
        // Wrapped into three rows, still one line.
        {"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890\nend\n",
         {"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "end"}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.received);
        // Cleared before each case so line indexes start at zero again for every case.
        control.clear_text();
        ansi.xdisplay_ansi_text(c.received);
        ASSERT_EQ(lines.line_count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(lines.line_text(i), c.expected[i]);
        // An index one past the last line yields an empty string rather than failing.
        EXPECT_EQ(lines.line_text(c.expected.size()), "");
    }
}

TEST_F(scrollback_lines_test, arriving_text_extends_the_last_line_and_a_clear_counts_as_dropped_lines) {
    ansi.xdisplay_ansi_text("first\nsec");
    // An unfinished line counts as a line at once, and later text extends it instead of starting a
    // new one.
    EXPECT_EQ(lines.line_count(), 2u);
    EXPECT_EQ(lines.line_text(1), "sec");
    ansi.xdisplay_ansi_text("ond\nthird\n");
    EXPECT_EQ(lines.line_count(), 3u);
    EXPECT_EQ(lines.line_text(1), "second");
    EXPECT_EQ(lines.first_line_number(), 0u);
    control.clear_text();
    ansi.xdisplay_ansi_text("after\n");
    // The three lines dropped by the clear are still counted, so the first line held after it is
    // numbered 3.
    EXPECT_EQ(lines.first_line_number(), 3u);
    EXPECT_EQ(lines.line_count(), 1u);
    EXPECT_EQ(lines.line_text(0), "after");
}

TEST_F(scrollback_lines_test, the_outline_frames_every_row_of_the_reviewed_line_and_scrolls_it_into_view) {
    for (int i = 0; i < 30; ++i) ansi.xdisplay_ansi_text(("line " + std::to_string(i) + "\n").c_str());
    // Line 3 is far above the ten rows in view.
    uint64_t begin = 0, end = 0;
    ASSERT_TRUE(lines.line_range(3, &begin, &end));
    EXPECT_FALSE(control.row_in_view(3));
    control.set_review_outline(begin, end);
    int64_t first = -1, last = -1;
    ASSERT_TRUE(control.review_outline_rows(&first, &last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(control.row_in_view(3));

    velk_bitmap bitmap(control.client_width(), control.client_height());
    velk_text_renderer renderer;
    renderer.paint(control, font, bitmap, 0);
    int outlined = 0;
    // Counting outline-coloured pixels down that one column measures how tall the outline is.
    for (int y = 0; y < bitmap.height(); ++y)
        outlined += bitmap.get_color(2, y) == velk_text_renderer::review_outline ? 1 : 0;
    EXPECT_EQ(outlined, text_test::glyph_height);  // one row high, at the left edge inside the border
    // The newest line, in view: no scrolling, the text keeps following.
    control.jump_to_bottom();
    ASSERT_TRUE(lines.line_range(29, &begin, &end));
    control.set_review_outline(begin, end);
    // Outlining a line that is already in view does not freeze the view.
    EXPECT_TRUE(control.following());
    control.clear_review_outline();
    renderer.paint(control, font, bitmap, 0);
    for (int y = 0; y < bitmap.height(); ++y)
        ASSERT_NE(bitmap.get_color(2, y), velk_text_renderer::review_outline);
}

}  // namespace
