/*
 * Tests the text control model against a 320 by 120 pixel view of 8-pixel-wide, 12-pixel-high
 * cells, driving it with text, scroll calls, mouse events and fake timer ticks, and checking what
 * it reports back. A recording host counts or logs every callback, so tests compare exact
 * sequences. The anchor row is the bottom visible row; it is the newest row while following and
 * stays put while frozen. Timers are reset before the model exists and advanced by hand, so fades,
 * autoscroll and border flashes step in fixed 60 or 200 ms ticks.
 */
#include "text/velk_textctrl_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/log_capture.h"
#include "foundation/tick_timer.h"
#include "text_test_support.h"
#include "widgets/core/velk_clipboard.h"

namespace {

// Each scroll-lock change appends one digit, 0 for frozen and 1 for following, so a freeze then a
// resume reads "01".
struct recording_host : velk_textctrl_host {
    std::string urls;
    int middle_clicks = 0;
    std::string lock_changes;
    int captures = 0, releases = 0;
    int refreshes = 0;
    void request_refresh() override { ++refreshes; }
    void handle_url_click(const std::string& url) override { urls += url + ";"; }
    void handle_middle_mouse_click() override { ++middle_clicks; }
    void notify_scroll_lock_change(int following) override { lock_changes += char('0' + following); }
    void capture_mouse() override { ++captures; }
    void release_mouse() override { ++releases; }
};

class textctrl_model_test : public ::testing::Test {
  protected:
    void SetUp() override {
        // Resets the clipboard backend before each test, so clipboard() and the primary selection
        // reads see only what this test's model copied.
        velk_set_clipboard_backend(nullptr);
        model.set_host(&host);
        // 40 columns, 10 rows of 12 pixels.
        text_test::setup_model(model, 320, 120);
    }
    // Detaches the host so the model keeps no pointer to it once the test ends.
    void TearDown() override { model.set_host(nullptr); }
    // Every added line ends in a newline, so n lines leave rows 0 to n-1 filled and an empty row n
    // at the bottom.
    void add_lines(int n) {
        for (int i = 0; i < n; ++i) model.add_text(("line " + std::to_string(i) + "\n").c_str());
    }
    std::string clipboard() {
        std::string text;
        get_clipboard_text_utf8(&text);
        return text;
    }
    // y of a visible row in the bottom-anchored view.
    int y_of_row(int64_t row) { return 120 - 12 + int(row - model.anchor_row()) * 12 + 2; }
    velk_mouse_input mouse(velk_mouse_input::kind_t kind, int x, int y, bool left) {
        velk_mouse_input in;
        in.kind = kind;
        in.x = x;
        in.y = y;
        in.left_held = left;
        return in;
    }

    // Members are constructed in declaration order, so the timer reset happens before the model's
    // timers exist.
    text_test::timer_reset reset_timers;  // before the model, which creates timers
    recording_host host;
    velk_textctrl_model model;
};

TEST_F(textctrl_model_test, follows_new_text_until_scrolled_up_then_stays_frozen) {
    // 30 lines put the empty last row at 30, and a following view anchors there.
    add_lines(30);
    EXPECT_EQ(model.anchor_row(), 30);
    model.scroll_up(3);
    EXPECT_TRUE(model.frozen());
    EXPECT_EQ(model.anchor_row(), 27);
    EXPECT_EQ(host.lock_changes, "0");
    add_lines(5);
    EXPECT_EQ(model.anchor_row(), 27);  // frozen: the view stays on the text being read
    // Ten visible rows make half a page 5, so 27 becomes 32 while still frozen.
    model.page_down();                  // half a page: 5 rows
    EXPECT_EQ(model.anchor_row(), 32);
    // The move is clamped to the last row, 35 after five more lines, and reaching it switches back
    // to following.
    model.scroll_by_lines(100);  // reaching the bottom follows again
    EXPECT_TRUE(model.following());
    EXPECT_EQ(model.anchor_row(), 35);
    EXPECT_EQ(host.lock_changes, "01");
}

TEST_F(textctrl_model_test, scrolling_is_clamped_and_capped_at_half_a_page) {
    add_lines(30);
    model.scroll_up(50);  // capped at 5
    EXPECT_EQ(model.anchor_row(), 25);
    // With 10 visible rows the anchor cannot go below 9, so rows 0 to 9 fill the view.
    model.scroll_by_lines(-1000);  // lowest anchor keeps the first page full
    EXPECT_EQ(model.anchor_row(), 9);
    model.clear_text();
    EXPECT_EQ(model.last_row(), 0);
    // After clearing, the lower bound 9 is above the last row 0; the result is 0.
    model.scroll_by_lines(-3);  // the upper bound wins when there is less than a page
    EXPECT_EQ(model.anchor_row(), 0);
}

TEST_F(textctrl_model_test, every_step_of_a_frozen_view_asks_for_a_repaint) {
    add_lines(100);
    model.page_up();
    ASSERT_TRUE(model.frozen());
    // Page Up, Ctrl+Up, the wheel and the thumb, each again and again while already frozen.
    struct step {
        const char* name;
        std::function<void()> move;
    } steps[] = {
        {"page up", [&] { model.page_up(); }},
        {"scroll up", [&] { model.scroll_up(2); }},
        {"wheel",
         [&] {
             velk_mouse_input in;
             in.kind = velk_mouse_input::wheel;
             in.wheel_notches = 1;
             model.mouse_event(in);
         }},
        {"page down", [&] { model.page_down(); }},
        {"thumb", [&] { model.thumb_moved(model.anchor_row() - model.visible_rows() - 7); }},
    };
    // Each step runs three times so the repaint is checked while already frozen, not only on the
    // first freeze.
    for (const step& s : steps) {
        for (int i = 0; i < 3; ++i) {
            int64_t before = model.anchor_row();
            int refreshes = host.refreshes;
            s.move();
            ASSERT_NE(model.anchor_row(), before) << s.name;
            EXPECT_GT(host.refreshes, refreshes) << s.name << ", step " << i;
            EXPECT_TRUE(model.frozen()) << s.name;
        }
    }
}

TEST_F(textctrl_model_test, rows_wrap_left_of_the_scroll_bar_and_inside_the_border) {
    auto widest_row = [&] {
        size_t widest = 0;
        for (int64_t r = 0; r <= model.last_row(); ++r)
            widest = std::max(widest, model.store().row_text(size_t(r)).size());
        return widest;
    };
    model.add_text((std::string(100, 'x') + "\n").c_str());
    // 39 cells end at 312 px; a 40th would end at 320, the edge, so it wraps.
    EXPECT_EQ(widest_row(), 39u);  // 320 px, no bar, no border: rows stay below 320 px
    model.set_scrollbar_width(16);
    EXPECT_EQ(model.wrap_width(), 304);
    EXPECT_EQ(widest_row(), 37u);        // 37 * 8 = 296, the 38th would end at 304, under the bar
    model.set_draw_border(true, false);  // 1 + 1 pixels on each side
    // The border takes 2 px from each side of the 304 px left by the bar, so 37 cells (296 px)
    // still fit.
    EXPECT_EQ(model.wrap_width(), 300);
    EXPECT_EQ(widest_row(), 37u);
    model.set_scrollbar_width(40);
    EXPECT_EQ(widest_row(), 34u);  // 276 px: below 276 - 8 * 34 = 4 left
    EXPECT_EQ(text_test::rows_of(model).substr(0, 36), std::string(34, 'x') + "~\n");
    model.set_scrollbar_width(0);  // the bar hidden: the text takes its place again
    EXPECT_EQ(widest_row(), 39u);
}

TEST_F(textctrl_model_test, a_resize_while_frozen_returns_to_the_newest_text) {
    add_lines(30);
    model.page_up();
    ASSERT_TRUE(model.frozen());
    // Any client size change, even one that shows more rows, leaves the frozen state.
    model.set_client_size(320, 240);
    EXPECT_TRUE(model.following());
    EXPECT_EQ(model.anchor_row(), model.last_row());
}

TEST_F(textctrl_model_test, translates_points_to_rows_and_offsets) {
    add_lines(30);  // rows 0..29 hold "line N", row 30 is empty and at the bottom
    velk_text_point p = model.translate_xy_to_line_and_offset(20, y_of_row(29));
    EXPECT_EQ(p.row, 29);
    // Cells are 8 px, so x 20 is 4 px into the cell at offset 2, which starts at 16.
    EXPECT_EQ(p.offset, 2);  // 20 px is reached inside the third character
    p = model.translate_xy_to_line_and_offset(-5, y_of_row(28));
    EXPECT_EQ(p.offset, 0);
    p = model.translate_xy_to_line_and_offset(1000, y_of_row(28));
    EXPECT_EQ(p.offset, 7);  // past the end: the row's length
    // A y far above the text is clamped to row 0 rather than refused.
    p = model.translate_xy_to_line_and_offset(0, -100000);
    EXPECT_EQ(p.row, 0);
}

TEST_F(textctrl_model_test, dragging_selects_freezes_and_copies_joining_wrapped_rows) {
    model.add_text("first line\n");
    // The 50 w's become row 1 (39 characters) and row 2 (11), so "last" is row 3 and the empty row
    // 4.
    model.add_text(std::string(50, 'w').c_str());  // wraps after 39 characters
    model.add_text("\nlast\n");
    ASSERT_EQ(model.last_row(), 4);
    // x 49 lies in column 6, where "line" begins in "first line".
    model.mouse_event(mouse(velk_mouse_input::left_down, 8 * 6 + 1, y_of_row(0), true));
    // x 25 lies in column 3 of "last", and the copy below ends with "t", so the cell under the
    // pointer is included.
    model.mouse_event(mouse(velk_mouse_input::move, 8 * 3 + 1, y_of_row(3), true));
    EXPECT_TRUE(model.frozen());
    EXPECT_TRUE(model.selection_active());
    EXPECT_EQ(clipboard(), "line\n" + std::string(50, 'w') + "\nlast");  // LF, this platform's line end
    // The X primary selection gets it too: a middle click elsewhere pastes it.
    std::wstring primary;
    ASSERT_TRUE(get_primary_selection(&primary));
    EXPECT_EQ(primary, velk_utf8_to_wide("line\n" + std::string(50, 'w') + "\nlast"));
    // Release at column 9 moves the end back onto row 0, so offsets 6 to 9 give "line".
    model.mouse_event(mouse(velk_mouse_input::left_up, 8 * 9 + 1, y_of_row(0), false));
    EXPECT_EQ(host.captures, 1);
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(clipboard(), "line");
    // A right click goes back to the newest text.
    velk_mouse_input right;
    right.kind = velk_mouse_input::right_down;
    right.right_held = true;
    model.mouse_event(right);
    EXPECT_TRUE(model.following());
}

TEST_F(textctrl_model_test, dragging_above_the_window_autoscrolls_up) {
    add_lines(40);
    // x 5 is column 0; the drag then goes 60 px above the top edge.
    model.mouse_event(mouse(velk_mouse_input::left_down, 5, y_of_row(38), true));
    model.mouse_event(mouse(velk_mouse_input::move, 5, -60, true));
    EXPECT_EQ(model.autoscroll_speed(), -12);  // -60 * 12 * 2 / 120
    int64_t before = model.anchor_row();
    // Two 60 ms ticks of the autoscroll timer must move the anchor upward.
    tick_timers_advance(60);
    tick_timers_advance(60);
    EXPECT_LT(model.anchor_row(), before);
    EXPECT_TRUE(model.selection_active());
    // After release, two more ticks let the autoscroll timer notice and stop, leaving no timer
    // running.
    model.mouse_event(mouse(velk_mouse_input::left_up, 5, 50, false));
    tick_timers_advance(60);
    tick_timers_advance(60);
    EXPECT_EQ(tick_timers_running_count(), 0);
}

TEST_F(textctrl_model_test, clicking_an_address_opens_it_and_selects_it) {
    model.add_text("see (www.example.com). now\n");
    // x 65 is column 8, the dot after "www" inside the parentheses.
    model.mouse_event(mouse(velk_mouse_input::left_down, 8 * 8 + 1, y_of_row(0), true));
    EXPECT_EQ(host.urls, "www.example.com;");
    EXPECT_EQ(clipboard(), "www.example.com");
    // Until the button is released everything else is ignored.
    model.mouse_event(mouse(velk_mouse_input::move, 1, y_of_row(0), true));
    // The move to column 0 while the button is held leaves the selection starting at offset 5, the
    // address's first character.
    EXPECT_EQ(model.selection().start().offset, 5);
    model.mouse_event(mouse(velk_mouse_input::left_up, 1, y_of_row(0), false));
    // Hotlinking is a class-wide setting, so it is turned back on at once to keep later tests
    // unaffected.
    velk_textctrl_model::set_url_hotlinking(false);
    model.mouse_event(mouse(velk_mouse_input::left_down, 8 * 8 + 1, y_of_row(0), true));
    velk_textctrl_model::set_url_hotlinking(true);
    EXPECT_EQ(host.urls, "www.example.com;");
}

TEST_F(textctrl_model_test, wheel_scrolls_three_rows_and_middle_click_reaches_the_hook) {
    add_lines(30);
    velk_mouse_input wheel;
    wheel.kind = velk_mouse_input::wheel;
    wheel.wheel_notches = 1;
    // One notch up moves 3 rows, from 30 to 27, and freezes.
    model.mouse_event(wheel);
    EXPECT_EQ(model.anchor_row(), 27);
    wheel.wheel_notches = -1;
    model.mouse_event(wheel);
    EXPECT_EQ(model.anchor_row(), 30);
    EXPECT_TRUE(model.following());
    velk_mouse_input middle;
    middle.kind = velk_mouse_input::middle_down;
    model.mouse_event(middle);
    EXPECT_EQ(host.middle_clicks, 1);
}

TEST_F(textctrl_model_test, colour_flash_fades_then_returns_to_the_default_background) {
    model.set_colors(velk_color(255, 255, 255), velk_color(0, 0, 32));
    model.flashes().parse_colorflash("ff0000 ffff00 40");
    EXPECT_EQ(model.background(), velk_color(255, 0, 0));
    int ticks = 0;
    // Each tick is 60 ms; the cap of 100 stops the loop if the fade never ends.
    while (model.flashes().colorflash_running() && ticks < 100) {
        tick_timers_advance(60);
        ++ticks;
        if (ticks == 20) {
            // Halfway through a 40-step fade from red to yellow, green is 127.
            EXPECT_EQ(model.background(), velk_color(255, 127, 0));
        }
        if (ticks == 40) {
            EXPECT_EQ(model.background(), velk_color(255, 255, 0));
        }
    }
    tick_timers_advance(60);
    // The fade reports running through 40 ticks and stops at the 41st; one more tick shows the
    // default background again.
    EXPECT_EQ(ticks, 41);
    EXPECT_EQ(model.background(), velk_color(0, 0, 32));
}

TEST_F(textctrl_model_test, a_second_flash_added_while_one_runs_still_finishes) {
    model.flashes().parse_colorflash("ff0000 000000 2");
    tick_timers_advance(60);
    model.flashes().parse_colorflash("00ff00 000000 10");
    // 30 ticks outlast the second flash's 10 steps, so it must have been run and ended rather than
    // dropped.
    for (int i = 0; i < 30; ++i) tick_timers_advance(60);
    EXPECT_FALSE(model.flashes().colorflash_running());
    EXPECT_EQ(model.background(), velk_color(0, 0, 0));
}

TEST_F(textctrl_model_test, border_flash_alternates_for_twenty_firings_then_restores_the_style) {
    model.set_draw_border(true, false);
    model.flashes().blink_border();
    // Each firing is 200 ms; the first gives the border its own style, 2 px wide and black.
    tick_timers_advance(200);
    ASSERT_TRUE(model.has_own_border_style());
    EXPECT_EQ(model.border_style().inner_width, 2);
    EXPECT_EQ(model.border_style().inner_color, velk_color(0, 0, 0));
    tick_timers_advance(200);
    EXPECT_EQ(model.border_style().inner_color, velk_color(255, 255, 255));
    // Ticks 3 to 20 finish the twenty firings, after which the model drops its own style.
    for (int i = 0; i < 18; ++i) tick_timers_advance(200);
    EXPECT_FALSE(model.has_own_border_style());
    EXPECT_EQ(model.border_style().outer_color_frozen, velk_color(255, 0, 0));
}

TEST_F(textctrl_model_test, preferred_size_counts_logical_lines_and_the_border) {
    model.add_text("a\nb\nc");
    int w = 0, h = 0;
    model.preferred_size(1, &w, &h);
    EXPECT_EQ(w, 1000);
    // Three logical lines of 12 px, plus 5 extra pixels from the border's side of the layout.
    EXPECT_EQ(h, 3 * 12 + 4 + 1);
}

}  // namespace
