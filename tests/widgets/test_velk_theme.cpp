/*
 * Tests the global button and background themes. It covers table lookup by index, selection that
 * notifies registered widget listeners only on a real change, and fallback with a logged error for
 * unknown indexes. Background styles are drawn into bitmaps and must give the same pattern across
 * runs and widths. Each test resets process-wide state before and after, because selection changes
 * shared globals and the registry.
 */
#include "widgets/core/velk_theme.h"

#include <gtest/gtest.h>

#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "foundation/random.h"
#include "foundation/test_resets.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_widget_registry.h"

namespace {

// Counts theme and style notifications; kind chooses which notifications the registry delivers to
// it.
struct counting_listener : velk_widget_listener {
    kind_t kind = embedded_window;
    int themes = 0;
    int styles = 0;
    kind_t listener_kind() const override { return kind; }
    void on_theme_changed() override { ++themes; }
    void on_style_changed() override { ++styles; }
};

class velk_theme_test : public ::testing::Test {
  protected:
    void SetUp() override { reset_process_state_for_tests(); }
    void TearDown() override { reset_process_state_for_tests(); }
};

}  // namespace

TEST_F(velk_theme_test, tables_start_grey_and_hold_the_published_colours) {
    EXPECT_EQ(get_button_theme().index, 90);
    EXPECT_STREQ(get_button_theme().name, "grey");
    EXPECT_EQ(get_background_theme().index, 90);
    struct sample {
        int index;
        int slot;
        uint32_t rgb;
    };
    // Spot-checks one colour slot in several tables as index, slot and RGB.
    for (const sample& s : {sample{0, 0, 0xc0c000}, sample{1, 2, 0xffff00}, sample{2, 11, 0x404040},
                            sample{40, 17, 0x201810}, sample{50, 8, 0xc0ff00}, sample{70, 16, 0x0090c0},
                            sample{80, 20, 0x606060}, sample{90, 12, 0x202020}}) {
        const velk_button_theme* t = find_button_theme(s.index);
        ASSERT_NE(t, nullptr) << s.index;
        EXPECT_EQ(t->colors[s.slot].to_rgb(), s.rgb) << s.index << " slot " << s.slot;
    }
    const velk_background_theme* cyan = find_background_theme(70);
    ASSERT_NE(cyan, nullptr);
    EXPECT_EQ(cyan->a.to_rgb(), 0x003850u);
    EXPECT_EQ(cyan->b.to_rgb(), 0x002840u);
    EXPECT_EQ(cyan->c.to_rgb(), 0x001830u);
    // Indexes that are not in the table return null.
    EXPECT_EQ(find_button_theme(3), nullptr);
}

TEST_F(velk_theme_test, selecting_broadcasts_only_on_change_and_unknown_falls_back) {
    counting_listener window, gl;
    gl.kind = velk_widget_listener::gl_window;
    velk_register_widget(&window);
    velk_register_widget(&gl);
    // Selecting the current theme sends no notification.
    set_button_theme_color(90);  // already current
    EXPECT_EQ(window.themes, 0);
    set_button_theme_color(2);  // red is valid even if menus do not offer it
    EXPECT_EQ(get_button_theme().index, 2);
    EXPECT_EQ(window.themes, 1);
    // Theme changes reach both embedded-window and GL listeners.
    EXPECT_EQ(gl.themes, 1);
    int saved = log_level;
    log_level = 2;
    {
        log_capture capture;
        set_button_theme_color(7);
        EXPECT_TRUE(capture.contains("Error in set_button_theme_color() - null theme for index 7.\n"));
        set_background_theme_color(33);
        EXPECT_TRUE(capture.contains("Error in set_background_theme_color() - null theme for index 33.\n"));
    }
    log_level = saved;
    // An unknown button index falls back to grey (90), and an unknown background index falls back
    // to index 1.
    EXPECT_EQ(get_button_theme().index, 90);
    EXPECT_EQ(get_background_theme().index, 1);  // blue
    broadcast_style_changed();
    EXPECT_EQ(window.styles, 1);
    // Style changes reach only embedded-window listeners, not GL ones.
    EXPECT_EQ(gl.styles, 0);
}

TEST_F(velk_theme_test, background_colour_change_keeps_the_style) {
    set_background_style(background_maze2);
    set_background_theme_color(60);
    EXPECT_EQ(get_background_theme().style, background_maze2);
    EXPECT_EQ(get_background_theme().index, 60);
}

TEST_F(velk_theme_test, styles_fill_as_described) {
    set_background_theme_color(1);
    velk_bitmap b(40, 30);
    set_background_style(background_solid);
    draw_background(b);
    // Solid style fills with the theme's colour, which is 0x000020 for theme 1.
    EXPECT_EQ(b.get_color(5, 5).to_rgb(), 0x000020u);
    set_background_style(99);  // unknown draws like none
    draw_background(b);
    EXPECT_EQ(b.get_color(5, 5).to_rgb(), 0u);
    for (int style : {background_maze1, background_maze2, background_maze3, background_bubbles}) {
        set_background_style(style);
        draw_background(b);
        int coloured = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                coloured += b.get_color(x, y).to_rgb() != 0;
            }
        }
        // Each patterned style must colour more than 40 of the 1200 pixels.
        EXPECT_GT(coloured, 40) << style;
    }
}

TEST_F(velk_theme_test, patterns_repeat_and_agree_across_widths) {
    for (int style : {background_maze1, background_maze2, background_maze3, background_bubbles}) {
        set_background_style(style);
        // Drawing twice at the same size must match exactly, and narrow and wide windows must
        // agree on the shared left part.
        velk_bitmap narrow(60, 50), wide(200, 50), again(60, 50);
        draw_background(narrow);
        draw_background(wide);
        draw_background(again);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 60; ++x) {
                ASSERT_EQ(narrow.get_pixel(x, y), again.get_pixel(x, y)) << style;
                // Bubbles and mazes near the right edge of the narrow window may be cut by it; compare
                // away from that edge.
                if (x < 50) {
                    ASSERT_EQ(narrow.get_pixel(x, y), wide.get_pixel(x, y)) << style << " " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(velk_theme_test, maze1_segments_follow_the_background_generator) {
    set_background_theme_color(0);
    set_background_style(background_maze1);
    velk_bitmap b(30, 12);
    draw_background(b);
    velk_bitmap expected(30, 12);
    expected.Clear(velk_color(0, 0, 0));
    const velk_color colour = find_background_theme(0)->b;
    Random generator;
    // Expected maze1: a 5-pixel grid where the generator is reset and seeded with y at each row.
    // Each cell then draws a 5-pixel line right, down, left or up, picked by next() % 4, in the
    // theme's b colour over black.
    for (int y = 0; y < 12; y += 5) {
        generator.reset();
        generator.seed(uint32_t(y));
        for (int x = 0; x < 30; x += 5) {
            uint32_t r = generator.next();
            int dx[4] = {5, 0, -5, 0}, dy[4] = {0, 5, 0, -5};
            expected.draw_line(x, y, x + dx[r % 4], y + dy[r % 4], colour);
        }
    }
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 30; ++x) {
            ASSERT_EQ(b.get_pixel(x, y), expected.get_pixel(x, y)) << x << "," << y;
        }
    }
}
