/*
 * Checks the text renderer against a model with a block font: border colours while following,
 * while frozen and with a gap, the colours of each row from the bottom up, and the selection
 * background. It also checks that incremental repaints give exactly the same pixels as a paint
 * from nothing, and that streaming text repaints only the rows that changed. The fixture keeps one
 * renderer and one bitmap across paints, so each later paint is an incremental one. `fresh_paint`
 * uses a separate renderer and a full-redraw request as the reference.
 */
#include "text/velk_text_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/tick_timer.h"
#include "text/velk_ansi_model.h"
#include "text_test_support.h"

namespace {

class text_renderer_test : public ::testing::Test {
  protected:
    void SetUp() override {
        text_test::fill_block_font(font);
        // The model gets the fixture's 328 × 124 client size before any test paints.
        text_test::setup_model(control, width, height);
    }
    void paint() {
        // The bitmap is recreated only when the client size changes. Reusing it otherwise is what
        // lets the renderer draw only what changed.
        if (bitmap.width() != control.client_width() || bitmap.height() != control.client_height())
            bitmap.create(control.client_width(), control.client_height());
        renderer.paint(control, font, bitmap, 0);
    }
    // The same picture painted from nothing.
    velk_bitmap fresh_paint() {
        velk_bitmap fresh(control.client_width(), control.client_height());
        velk_text_renderer other;
        // The request makes the model report everything as changed, so the second renderer draws
        // the whole picture and not a difference.
        control.request_full_redraw();
        other.paint(control, font, fresh, 0);
        return fresh;
    }
    // Only the low 24 bits are compared, so a difference only in the top byte is ignored. The
    // first mismatch found is reported as "x … y …".
    static bool same_pixels(const velk_bitmap& a, const velk_bitmap& b, std::string* where) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if ((a.get_pixel(x, y) & 0xffffff) != (b.get_pixel(x, y) & 0xffffff)) {
                    *where = "x " + std::to_string(x) + " y " + std::to_string(y);
                    return false;
                }
        return true;
    }

    const int width = 328, height = 124;
    velk_glyph_set font;
    text_test::timer_reset reset_timers;
    velk_textctrl_model control;
    // `ansi` is declared after `control` because it is built from it, and members are constructed
    // in declaration order.
    velk_ansi_model ansi{control};
    velk_text_renderer renderer;
    velk_bitmap bitmap;
};

TEST_F(text_renderer_test, rows_are_drawn_in_their_colours_from_the_bottom_up_inside_the_border) {
    // SGR 31, 32 and 34 select red, green and blue. The newline puts "B" on its own row below
    // "RG".
    ansi.xdisplay_ansi_text("\x1b[31mR\x1b[32mG\n\x1b[34mB");
    paint();
    // Border: outer white, inner grey (following). Thickness 2.
    EXPECT_EQ(bitmap.get_color(0, 50), velk_color(255, 255, 255));
    EXPECT_EQ(bitmap.get_color(1, 50), velk_color(128, 128, 128));
    // The newest row (B) sits at y = height - 12 - 2 - 1; the row above it holds R then G.
    const int newest_y = height - 12 - 2 - 1;
    // Cells are 8 pixels wide and start inside the 2-pixel border. The offsets +6 and +10 sample a
    // point inside a block glyph.
    auto glyph_center = [&](int column, int y) { return bitmap.get_color(2 + column * 8 + 6, y + 10); };
    // The expected channel values use integer arithmetic: 0xcc × 255 / 256 is 203 and 0xaa × 255 /
    // 256 is 169.
    EXPECT_EQ(glyph_center(0, newest_y), velk_color(0, 0, 0xcc * 255 / 256));
    EXPECT_EQ(glyph_center(0, newest_y - 12), velk_color(0xaa * 255 / 256, 0, 0));
    EXPECT_EQ(glyph_center(1, newest_y - 12), velk_color(0, 0xaa * 255 / 256, 0));
    EXPECT_EQ(glyph_center(2, newest_y - 12), velk_color(0, 0, 0));  // nothing after "RG"
    EXPECT_EQ(glyph_center(0, newest_y - 24), velk_color(0, 0, 0));  // no older rows
    // Freezing turns the border red.
    control.freeze_scrollback();
    paint();
    EXPECT_EQ(bitmap.get_color(0, 50), velk_color(255, 0, 0));
    EXPECT_EQ(bitmap.get_color(1, 50), velk_color(192, 0, 0));
}

TEST_F(text_renderer_test, the_top_border_opens_under_a_tab_button) {
    // The gap's end columns 10 and 20 are both left black on both border rows, while columns 9 and
    // 21 are still drawn.
    control.set_top_border_gap(10, 20);
    paint();
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(bitmap.get_color(10, y), velk_color(0, 0, 0)) << y;
        EXPECT_EQ(bitmap.get_color(20, y), velk_color(0, 0, 0)) << y;
    }
    EXPECT_EQ(bitmap.get_color(9, 0), velk_color(255, 255, 255));
    EXPECT_EQ(bitmap.get_color(21, 0), velk_color(255, 255, 255));
    EXPECT_EQ(bitmap.get_color(21, 1), velk_color(128, 128, 128));
    EXPECT_EQ(bitmap.get_color(15, height - 1), velk_color(255, 255, 255));  // only the top edge
    control.freeze_scrollback();
    paint();
    // While frozen the gap stays open, and the border beside it turns red.
    EXPECT_EQ(bitmap.get_color(15, 0), velk_color(0, 0, 0));
    EXPECT_EQ(bitmap.get_color(21, 0), velk_color(255, 0, 0));
}

TEST_F(text_renderer_test, selected_characters_get_the_selection_background) {
    control.add_text("abcdef\n");
    velk_mouse_input down;
    down.kind = velk_mouse_input::left_down;
    // x = 9 falls in column 1 ("b"). y = 102 lies in the "abcdef" row, one row above the empty row
    // that the trailing newline opened.
    down.x = 8 + 1;
    down.y = height - 24 + 2;
    down.left_held = true;
    control.mouse_event(down);
    velk_mouse_input drag = down;
    drag.kind = velk_mouse_input::move;
    // Dragging to x = 25 ends in column 3, so "b" through "d" are selected.
    drag.x = 8 * 3 + 1;
    control.mouse_event(drag);
    paint();
    // This is the top pixel row of the "abcdef" row: 124 − 15 − 12 = 97.
    const int y = height - 12 - 2 - 1 - 12;
    EXPECT_EQ(bitmap.get_color(2 + 8 * 0, y), velk_color(0, 0, 0));     // "a" not selected
    EXPECT_EQ(bitmap.get_color(2 + 8 * 1, y), velk_color(64, 64, 64));  // "b" to "d" selected
    // x = 33 is the last pixel of column 3, still selected. Pixel 34, the start of column 4, is
    // not.
    EXPECT_EQ(bitmap.get_color(2 + 8 * 3 + 7, y), velk_color(64, 64, 64));
    EXPECT_EQ(bitmap.get_color(2 + 8 * 4, y), velk_color(0, 0, 0));
}

// Whatever happened between paints (text arriving, scrolling either way, selections, colour
// changes, flashes), the repainted picture equals a picture painted from nothing.
TEST_F(text_renderer_test, incremental_repaints_equal_full_paints) {
    // The fixed seed makes the 400 steps repeat exactly, so a failing step number can be
    // reproduced.
    std::mt19937 rng(11);
    const char* words[] = {"alpha ", "\x1b[31mred ", "\x1b[1mbright ", "\x1b[0m", "\n", "longer-word ", "\t"};
    for (int step = 0; step < 400; ++step) {
        // Half the steps add text. The others scroll by −4 to +4 lines, jump to the bottom, or
        // rarely drag a selection, clear it or toggle top anchoring.
        int action = int(rng() % 10);
        if (action < 5) {
            std::string text;
            int n = int(rng() % 12);
            for (int i = 0; i < n; ++i) text += words[rng() % 7];
            ansi.xdisplay_ansi_text(text.data(), text.size());
        } else if (action == 5) {
            control.scroll_by_lines(int(rng() % 9) - 4);
        } else if (action == 6) {
            control.jump_to_bottom();
        } else if (action == 7 && rng() % 4 == 0) {
            velk_mouse_input in;
            in.kind = velk_mouse_input::left_down;
            in.x = int(rng() % width);
            in.y = int(rng() % height);
            in.left_held = true;
            control.mouse_event(in);
            in.kind = velk_mouse_input::move;
            in.x = int(rng() % width);
            in.y = int(rng() % height);
            control.mouse_event(in);
            in.kind = velk_mouse_input::left_up;
            control.mouse_event(in);
        } else if (action == 8 && rng() % 8 == 0) {
            control.clear_selection();
        } else if (action == 9 && rng() % 10 == 0) {
            control.set_top_anchored(!control.top_anchored());
        }
        paint();
        // Comparing every seventh step keeps the test quick, and every step from 381 on is
        // compared as well.
        if (step % 7 == 0 || step > 380) {
            std::string where;
            ASSERT_TRUE(same_pixels(bitmap, fresh_paint(), &where)) << "step " << step << " at " << where;
        }
    }
}

TEST_F(text_renderer_test, streaming_text_redraws_only_the_changed_rows) {
    for (int i = 0; i < 50; ++i) ansi.xdisplay_ansi_text("some line of text\n");
    paint();
    // "more" extends the newest row, so only that row is redrawn.
    ansi.xdisplay_ansi_text("more");
    paint();
    EXPECT_EQ(renderer.rows_drawn(), 1);
    ansi.xdisplay_ansi_text(" and\n");
    paint();
    // The newline finishes the row it ends and opens a new one, so two rows are drawn.
    EXPECT_EQ(renderer.rows_drawn(), 2);  // the row that changed and the new row
    control.scroll_up(1);
    paint();
    // Scrolling by one line is allowed up to three rows here, a looser bound than for streaming
    // text.
    EXPECT_LE(renderer.rows_drawn(), 3);
}

}  // namespace
