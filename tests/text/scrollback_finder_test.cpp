#include "text/scrollback_finder.h"

#include <gtest/gtest.h>

#include <string>

#include "text/velk_ansi_model.h"
#include "text/velk_text_renderer.h"
#include "text/velk_textctrl_model.h"
#include "text_test_support.h"

namespace {

class scrollback_finder_test : public ::testing::Test {
  protected:
    void SetUp() override {
        text_test::fill_block_font(font);
        text_test::setup_model(control, width, height);
        for (int i = 0; i < 300; ++i) {
            std::string line = "line " + std::to_string(i) +
                               (i == 40 ? " the \x1b[31mdra\x1b[32mgon\x1b[0m sleeps" : "") +
                               (i == 250 ? " a Dragon flies" : "") + "\n";
            ansi.xdisplay_ansi_text(line.data(), line.size());
        }
    }
    std::string highlighted_text() {
        velk_text_point start, end;
        if (!control.highlight_points(&start, &end))
            return "";
        std::string row = control.store().row_text(size_t(start.row));
        // The highlight's end offset is inclusive, hence the +1 in the length; only the start row
        // is read, which suits the single-row matches here.
        return row.substr(size_t(start.offset), size_t(end.offset - start.offset + 1));
    }
    bool row_in_view(int64_t row) {
        // The anchor is the lowest row in view, so the visible rows are the anchor and the
        // visible_rows - 1 rows above it.
        return row <= control.anchor_row() && row > control.anchor_row() - control.visible_rows();
    }

    const int width = 328, height = 124;
    velk_glyph_set font;
    text_test::timer_reset reset_timers;
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
    scrollback_finder finder{control};
};

TEST_F(scrollback_finder_test, typing_finds_the_newest_match_and_freezes_the_view_on_it) {
    EXPECT_EQ(finder.query_changed("drag"), scrollback_finder::outcome::found);
    EXPECT_EQ(highlighted_text(), "Drag");
    EXPECT_TRUE(control.frozen());
    velk_text_point start, end;
    ASSERT_TRUE(control.highlight_points(&start, &end));
    EXPECT_TRUE(row_in_view(start.row));
    // Enter: the older one, across its two colour changes.
    EXPECT_EQ(finder.query_changed("dragon"), scrollback_finder::outcome::found);
    EXPECT_EQ(finder.older(), scrollback_finder::outcome::found);
    EXPECT_EQ(highlighted_text(), "dragon");
    ASSERT_TRUE(control.highlight_points(&start, &end));
    EXPECT_TRUE(row_in_view(start.row));
    EXPECT_EQ(control.store().row_text(size_t(start.row)).substr(0, 8), "line 40 ");
    // Around to the newest again, then Shift+Enter back to the older one.
    EXPECT_EQ(finder.older(), scrollback_finder::outcome::wrapped);
    EXPECT_EQ(highlighted_text(), "Dragon");
    EXPECT_EQ(finder.newer(), scrollback_finder::outcome::wrapped) << highlighted_text();
    EXPECT_EQ(highlighted_text(), "dragon");
    // New text does not move a frozen view.
    int64_t anchor = control.anchor_row();
    ansi.xdisplay_ansi_text("more\nand more\n");
    EXPECT_EQ(control.anchor_row(), anchor);
    // Escape: nothing highlighted and the newest text in view.
    finder.close();
    EXPECT_FALSE(control.highlight_points(&start, &end));
    EXPECT_TRUE(control.following());
    EXPECT_EQ(control.anchor_row(), control.last_row());
}

TEST_F(scrollback_finder_test, no_match_keeps_the_view_and_says_so) {
    EXPECT_EQ(finder.query_changed("griffin"), scrollback_finder::outcome::not_found);
    EXPECT_STREQ(finder.status_text(), "Not found");
    EXPECT_TRUE(control.following());
    EXPECT_EQ(finder.query_changed(""), scrollback_finder::outcome::empty);
    EXPECT_STREQ(finder.status_text(), "");
}

TEST_F(scrollback_finder_test, the_match_is_painted_black_on_yellow_whatever_its_colour) {
    finder.query_changed("dragon");
    velk_bitmap bitmap(width, height);
    velk_text_renderer renderer;
    renderer.paint(control, font, bitmap, 0);
    velk_text_point start, end;
    ASSERT_TRUE(control.highlight_points(&start, &end));
    // slot counts rows up from the anchor. The row's top pixel is the height less one glyph row,
    // the border and one pixel, less a further glyph row per slot.
    int slot = int(control.anchor_row() - start.row);
    int y =
        height - text_test::glyph_height - control.border_thickness() - 1 - slot * text_test::glyph_height;
    auto cell = [&](int64_t column, int dx, int dy) {
        return bitmap.get_color(control.border_thickness() + int(column) * text_test::glyph_width + dx,
                                y + dy);
    };
    // Every cell from start to end inclusive must show the found colours, whatever colours the
    // received text gave the word.
    for (int64_t column = start.offset; column <= end.offset; ++column) {
        EXPECT_EQ(cell(column, 0, 0), velk_text_renderer::found_background) << column;
        EXPECT_EQ(cell(column, 6, 10), velk_text_renderer::found_text) << column;
    }
    EXPECT_EQ(cell(start.offset - 2, 0, 0), velk_color(0, 0, 0));  // "the" before it: plain
    EXPECT_EQ(cell(end.offset + 2, 0, 0), velk_color(0, 0, 0));    // "sleeps" after it: plain
    // After a clear nothing is highlighted.
    control.clear_text();
    EXPECT_FALSE(control.highlight_points(&start, &end));
}

TEST_F(scrollback_finder_test, a_channel_tab_is_searched_on_its_own) {
    velk_textctrl_model tab;
    text_test::setup_model(tab, width, height);
    tab.add_text("\n[ooc] someone mentions a griffin\n");
    finder.query_changed("griffin");
    // The search runs on the main control first, which never received the tab's text.
    EXPECT_EQ(finder.last_outcome(), scrollback_finder::outcome::not_found);
    finder.set_model(tab);
    // set_model reruns the current query on the new model; the old model loses its highlight and
    // follows again.
    EXPECT_EQ(finder.last_outcome(), scrollback_finder::outcome::found);
    velk_text_point start, end;
    EXPECT_TRUE(tab.highlight_points(&start, &end));
    EXPECT_FALSE(control.highlight_points(&start, &end));
    EXPECT_TRUE(control.following());
}

}  // namespace
