// A long scrollback wrapped lazily after a width change, seen from the view: the rows in view, the
// scroll bar, scrolling and dragging into text not yet wrapped, search results there, a selection
// while the rest is wrapped on the ticks, and text arriving meanwhile.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/tick_timer.h"
#include "text/velk_ansi_model.h"
#include "text_test_support.h"
#include "widgets/core/velk_clipboard.h"

namespace {

struct scrollbar_host : velk_textctrl_host {
    int range = -1, thumb = -1, position = -1;
    void scrollbar_changed(int r, int t, int p) override {
        range = r;
        thumb = t;
        position = p;
    }
};

class lazy_relayout_test : public ::testing::Test {
  protected:
    void SetUp() override {
        velk_set_clipboard_backend(nullptr);
        lazy.control.set_host(&host);
        // Lines of 10 to 120 characters in words and colours: about 2 MB, several pieces.
        std::mt19937 rng(9);
        const char* colours[] = {"\x1b[0m", "\x1b[31m", "\x1b[1;32m", "\x1b[36m"};
        std::string text;
        for (int line = 0; line < 40000; ++line) {
            const size_t length = 10 + rng() % 111;
            std::string words = "L" + std::to_string(line) + " ";
            while (words.size() < length) {
                if (rng() % 4 == 0)
                    words += colours[rng() % 4];
                words += std::string(1 + rng() % 9, char('a' + rng() % 26)) + " ";
            }
            text += words + "\n";
        }
        for (display* d : {&lazy, &full}) d->ansi.xdisplay_ansi_text(text.data(), text.size());
        full.control.set_eager_relayout_rows(SIZE_MAX);
        lazy.control.set_eager_relayout_rows(1000);
    }
    void TearDown() override { lazy.control.set_host(nullptr); }

    struct display {
        velk_textctrl_model control;
        velk_ansi_model ansi{control};
        display() { text_test::setup_model(control, 800, 240); }
        // The row `back` rows above the newest one.
        std::string row_from_end(int64_t back) const {
            const velk_text_store& s = control.store();
            return s.row_text(size_t(control.last_row() - back));
        }
    };
    void resize_both(int width) {
        for (display* d : {&lazy, &full}) d->control.set_client_size(width, 240);
    }
    // Every row in the lazy view is wrapped and is the row of the full layout as far from the end.
    void expect_view_matches(const char* when) {
        const int64_t rows = lazy.control.visible_rows();
        for (int64_t j = 0; j < rows; ++j) {
            const int64_t row = lazy.control.anchor_row() - j;
            if (row < 0)
                break;
            ASSERT_GE(row, int64_t(lazy.control.unwrapped_rows())) << when;
            const int64_t back = lazy.control.last_row() - row;
            ASSERT_EQ(lazy.control.store().row_text(size_t(row)), full.row_from_end(back))
                << when << " row " << row;
        }
    }
    void run_ticks_until_wrapped() {
        for (int tick = 0; tick < 1000 && lazy.control.unwrapped_rows() > 0; ++tick) tick_timers_advance(20);
        ASSERT_EQ(lazy.control.unwrapped_rows(), 0u);
    }

    text_test::timer_reset reset_timers;
    scrollbar_host host;
    display lazy, full;
};

TEST_F(lazy_relayout_test, a_width_change_wraps_the_view_at_once_and_the_rest_on_the_ticks) {
    resize_both(560);
    ASSERT_GT(lazy.control.unwrapped_rows(), 1000u);
    expect_view_matches("after the resize");
    // The count stands in for the full one: within a few per cent, and the bar shows the newest text.
    const double estimate = double(lazy.control.last_row()), exact = double(full.control.last_row());
    EXPECT_NEAR(estimate / exact, 1.0, 0.05);
    EXPECT_EQ(lazy.control.anchor_row(), lazy.control.last_row());
    EXPECT_EQ(host.range, lazy.control.last_row());
    EXPECT_EQ(host.position, host.range - lazy.control.visible_rows());
    run_ticks_until_wrapped();
    EXPECT_EQ(text_test::rows_of(lazy.control), text_test::rows_of(full.control));
    EXPECT_EQ(lazy.control.anchor_row(), full.control.anchor_row());
    EXPECT_EQ(host.range, full.control.last_row());
    EXPECT_EQ(host.position, host.range - lazy.control.visible_rows());
}

// Paging up from the newest text into rows counted by estimate: every page shows the right rows,
// and the thumb moves by exactly the page each time (it never jumps as the estimate is corrected).
TEST_F(lazy_relayout_test, paging_up_into_unwrapped_text_shows_it_and_the_thumb_moves_by_the_page) {
    resize_both(560);
    const int64_t page = std::max(1, lazy.control.visible_rows() / 2);
    int64_t distance = host.range - host.position;  // from the thumb to the end of the range
    for (int step = 0; step < 100000 && lazy.control.anchor_row() > lazy.control.visible_rows() - 1; ++step) {
        lazy.control.page_up();
        expect_view_matches("paging up");
        const int64_t now = host.range - host.position;
        if (host.position > 0) {
            ASSERT_EQ(now, distance + page) << "step " << step;
        }
        distance = now;
        if (step == 50)
            tick_timers_advance(20);  // the background goes on meanwhile
    }
    EXPECT_EQ(lazy.control.unwrapped_rows(), 0u);
    EXPECT_EQ(lazy.control.store().row_text(0), full.control.store().row_text(0));
}

TEST_F(lazy_relayout_test, dragging_the_thumb_to_the_top_wraps_what_it_shows) {
    resize_both(560);
    lazy.control.thumb_moved(0);
    EXPECT_EQ(lazy.control.unwrapped_rows(), 0u);
    EXPECT_EQ(lazy.control.anchor_row() - lazy.control.visible_rows() + 1, 0);  // the first row on top
    EXPECT_LE(host.position, 0);
    expect_view_matches("at the top");
    EXPECT_EQ(lazy.control.store().row_text(0).substr(0, 3), "L0 ");
}

// A search result in the unwrapped text: the view shows it, highlighted at the same row and offset
// as in the full layout.
TEST_F(lazy_relayout_test, a_search_result_in_unwrapped_text_is_shown_where_it_is) {
    resize_both(560);
    const velk_text_store& s = lazy.control.store();
    ASSERT_GT(s.unwrapped_end(), 500000u);
    const uint64_t offset = s.unwrapped_end() / 3;
    lazy.control.show_offset_frozen(offset);
    full.control.show_offset_frozen(offset);
    const velk_text_point at = lazy.control.point_at_offset(offset);
    const velk_text_point expected = full.control.point_at_offset(offset);
    EXPECT_EQ(lazy.control.last_row() - at.row, full.control.last_row() - expected.row);
    EXPECT_EQ(at.offset, expected.offset);
    EXPECT_GE(at.row, lazy.control.anchor_row() - lazy.control.visible_rows() + 1);
    EXPECT_LE(at.row, lazy.control.anchor_row());
    expect_view_matches("at the result");
}

// The background renumbers rows above the view: a selection made meanwhile keeps its text, and a
// frozen view keeps what it shows.
TEST_F(lazy_relayout_test, a_selection_and_a_frozen_view_keep_their_text_while_the_rest_is_wrapped) {
    resize_both(560);
    for (int i = 0; i < 6; ++i) lazy.control.page_up();
    const int64_t row = lazy.control.anchor_row() - 2;
    const int y = 240 - 12 + int(row - lazy.control.anchor_row()) * 12 + 2;
    auto mouse = [](velk_mouse_input::kind_t kind, int at_x, int at_y) {
        velk_mouse_input in;
        in.kind = kind;
        in.x = at_x;
        in.y = at_y;
        in.left_held = kind != velk_mouse_input::left_up;
        return in;
    };
    lazy.control.mouse_event(mouse(velk_mouse_input::left_down, 0, y - 12));
    lazy.control.mouse_event(mouse(velk_mouse_input::move, 200, y));
    lazy.control.mouse_event(mouse(velk_mouse_input::left_up, 200, y));
    ASSERT_TRUE(lazy.control.selection_active());
    const std::wstring selected = lazy.control.selection_text();
    const std::string top = lazy.control.store().row_text(size_t(lazy.control.anchor_row()));
    const int64_t distance = host.range - host.position;
    ASSERT_FALSE(selected.empty());
    run_ticks_until_wrapped();
    EXPECT_EQ(lazy.control.selection_text(), selected);
    EXPECT_EQ(lazy.control.store().row_text(size_t(lazy.control.anchor_row())), top);
    EXPECT_EQ(host.range - host.position, distance);
}

TEST_F(lazy_relayout_test, text_arriving_before_the_rest_is_wrapped_follows_it) {
    resize_both(560);
    for (display* d : {&lazy, &full})
        d->ansi.xdisplay_ansi_text("\x1b[33mnew text after the resize\nand more");
    EXPECT_EQ(lazy.control.anchor_row(), lazy.control.last_row());
    expect_view_matches("new text");
    resize_both(720);  // a second change before the first is done
    expect_view_matches("second change");
    run_ticks_until_wrapped();
    EXPECT_EQ(text_test::rows_of(lazy.control), text_test::rows_of(full.control));
}

}  // namespace
