/*
 * Tests the main window's pixel layout and the helpers around it. compute_main_layout stacks its
 * parts from the top: the game area between a fixed left column and the scanner tabs, then the
 * optional dividers, channel window, find field, main text and newest pane, with a 48-pixel input
 * line at the bottom. Each position follows from the one above. Placement of saved and first-start
 * windows and the split view's open state are checked with worked numbers too.
 */
#include <algorithm>
#include "app/main_layout.h"

#include <gtest/gtest.h>

TEST(main_layout, fixed_columns_and_input_at_the_bottom) {
    main_layout_input in;
    in.client_width = 984;
    in.client_height = 680;
    // With no divider height set, the main text starts right at the default game height of 480. It
    // runs to the input line at 680 - 48 = 632, so it is 152 high, and the scanner tabs take what
    // the 120-pixel column leaves, 984 - 120 = 864.
    main_layout out = compute_main_layout(in);
    EXPECT_EQ(out.control_change.x, 0);
    EXPECT_EQ(out.control_change.width, 120);
    EXPECT_EQ(out.control_change.height, 480);
    EXPECT_EQ(out.scanner_tabs.x, 120);
    EXPECT_EQ(out.scanner_tabs.width, 864);
    EXPECT_EQ(out.input.y, 632);
    EXPECT_EQ(out.input.height, 48);
    EXPECT_FALSE(out.channel_shown);
    EXPECT_EQ(out.main_display.y, 480);
    EXPECT_EQ(out.main_display.height, 152);
}

TEST(main_layout, channel_window_takes_its_percentage) {
    main_layout_input in;
    in.client_width = 800;
    in.client_height = 480 + 380 + 48;
    in.channel_window_shown = true;
    in.channel_window_percent = 25;
    // Height 908 leaves 908 - 480 - 48 = 380 below the game area; the channel window takes 25 % of
    // that, 95, and the main text the other 285 from 575.
    main_layout out = compute_main_layout(in);
    ASSERT_TRUE(out.channel_shown);
    EXPECT_EQ(out.channel.y, 480);
    EXPECT_EQ(out.channel.height, 95);
    EXPECT_EQ(out.main_display.y, 575);
    EXPECT_EQ(out.main_display.height, 285);
}

TEST(main_layout, tiny_window_keeps_every_size_positive) {
    for (int height : {0, 1, 50, 479, 481}) {
        main_layout_input in;
        in.client_width = 10;
        in.client_height = height;
        in.channel_window_shown = true;
        main_layout out = compute_main_layout(in);
        for (const layout_rect& r :
             {out.control_change, out.scanner_tabs, out.input, out.channel, out.main_display}) {
            EXPECT_GE(r.width, 1);
            EXPECT_GE(r.height, 1);
        }
    }
}

// In the 100-pixel window only 52 is left above the input line, too little for the 70-pixel
// minimum, so the game area becomes 0 and the text takes the 46 below the divider.
TEST(main_layout, the_divider_moves_the_text_area_and_the_find_field_sits_over_the_main_text) {
    struct divider_case {
        const char* name;
        int client_height;
        int game_height;
        bool channel;
        int find_height;
        int expect_game, expect_channel_y, expect_find_y, expect_main_y, expect_main_height;
    } cases[] = {
        // The default: the standard 480, then the divider, then the text.
        {"default position", 700, 0, false, 0, 480, -1, -1, 486, 166},
        {"dragged up", 700, 200, false, 0, 200, -1, -1, 206, 446},
        // Dragged far down: the text area keeps its five rows (70 pixels) above the input line.
        {"dragged too far", 700, 650, false, 0, 700 - 48 - 6 - 70, -1, -1, 700 - 48 - 70, 70},
        // A window too small for the game area: the game area gives way entirely.
        {"tiny window", 100, 0, false, 0, 0, -1, -1, 6, 46},
        {"find field", 700, 200, false, 30, 200, -1, 206, 236, 416},
        {"find field under the channel window", 700, 200, true, 30, 200, 206, 206 + 104, 206 + 104 + 30, 312},
    };
    // With the find field, the game area ends at 200, the divider at 206 and the find field at
    // 236, and the text gets the rest up to 652, which is 416. With the channel window, the find
    // field's 30 comes off the 446 below the divider first, and 25 % of the remaining 416 is 104,
    // which leaves the text 312.
    for (const divider_case& c : cases) {
        SCOPED_TRACE(c.name);
        main_layout_input in;
        in.client_width = 900;
        in.client_height = c.client_height;
        in.game_height = c.game_height;
        in.divider_height = 6;
        in.min_text_height = 70;
        in.channel_window_shown = c.channel;
        in.find_height = c.find_height;
        main_layout out = compute_main_layout(in);
        EXPECT_EQ(out.game_height, c.expect_game);
        // The left column and the scanner tabs follow the game height, but never drop below 1
        // pixel even when the game area is 0.
        EXPECT_EQ(out.scanner_tabs.height, std::max(1, c.expect_game));
        EXPECT_EQ(out.control_change.height, std::max(1, c.expect_game));
        ASSERT_TRUE(out.divider_shown);
        EXPECT_EQ(out.divider.y, c.expect_game);
        EXPECT_EQ(out.channel_shown, c.channel);
        if (c.channel)
            EXPECT_EQ(out.channel.y, c.expect_channel_y);
        EXPECT_EQ(out.find_shown, c.find_height > 0);
        if (c.find_height > 0)
            EXPECT_EQ(out.find.y, c.expect_find_y);
        EXPECT_EQ(out.main_display.y, c.expect_main_y);
        EXPECT_EQ(out.main_display.height, c.expect_main_height);
        EXPECT_EQ(out.input.y, c.client_height - 48);
    }
    main_layout_input in;
    in.divider_height = 6;
    in.min_text_height = 70;
    EXPECT_EQ(minimum_client_height(in), 48 + 6 + 70);
}

#include "app/window_geometry.h"

TEST(window_geometry, a_saved_window_comes_back_on_a_visible_screen) {
    const std::vector<screen_area> two_screens = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    const std::vector<screen_area> one_screen = {{0, 0, 1280, 720}};
    struct geometry_case {
        const char* name;
        saved_window_geometry saved;
        const std::vector<screen_area>* screens;
        window_placement expected;
    } cases[] = {
        {"as saved", {100, 50, 984, 728, false}, &two_screens, {100, 50, 984, 728, false}},
        {"on the second screen", {2000, 100, 1000, 700, true}, &two_screens, {2000, 100, 1000, 700, true}},
        {"the second screen has gone",
         {2000, 100, 1000, 700, false},
         &one_screen,
         {280, 20, 1000, 700, false}},
        {"larger than the screen", {-50, -30, 3000, 2000, false}, &one_screen, {0, 0, 1280, 720, false}},
        {"half off the right edge", {1800, 400, 984, 728, false}, &two_screens, {1920, 296, 984, 728, false}},
        {"below the minimum", {10, 10, 100, 50, false}, &one_screen, {10, 10, 400, 200, false}},
    };
    // On the lone 1280 by 720 screen, a saved 1000 by 700 window at 2000,100 is pulled back to
    // 1280 - 1000 = 280 and 720 - 700 = 20. The window half off the first screen lands at x 1920
    // on the second, whose height of 1024 brings y to 1024 - 728 = 296. A window larger than the
    // screen is cut to it, and one smaller than 400 by 200 is grown to that size.
    for (const geometry_case& c : cases) {
        SCOPED_TRACE(c.name);
        window_placement placed;
        ASSERT_TRUE(place_saved_window(c.saved, *c.screens, 400, 200, &placed));
        EXPECT_EQ(placed, c.expected);
    }
    window_placement unused;
    EXPECT_FALSE(place_saved_window(saved_window_geometry{}, one_screen, 400, 200, &unused));
    EXPECT_FALSE(place_saved_window(saved_window_geometry{0, 0, 800, 600, false}, {}, 400, 200, &unused));
}

TEST(window_geometry, a_first_start_puts_the_whole_window_on_the_screen) {
    struct first_case {
        const char* name;
        std::vector<screen_area> screens;
        window_placement expected;
    } cases[] = {
        {"roomy screen: centred", {{0, 0, 1920, 1050}}, {468, 161, 984, 728, false}},
        {"a panel at the top", {{0, 30, 1280, 690}}, {148, 30, 984, 690, false}},
        {"small screen: shrunk to it", {{0, 0, 800, 600}}, {0, 0, 800, 600, false}},
    };
    // Centred: (1920 - 984) / 2 = 468 and (1050 - 728) / 2 = 161. A screen area starting at y 30
    // and 690 high is shorter than 728, so the height is cut to 690 and the top is set to 30.
    for (const first_case& c : cases) {
        SCOPED_TRACE(c.name);
        window_placement placed;
        ASSERT_TRUE(place_new_window(c.screens, 984, 728, 400, 200, &placed));
        EXPECT_EQ(placed, c.expected);
        const screen_area& s = c.screens.front();
        EXPECT_LE(placed.y + placed.height, s.y + s.height);
        EXPECT_LE(placed.x + placed.width, s.x + s.width);
    }
    window_placement unused;
    EXPECT_FALSE(place_new_window({}, 984, 728, 400, 200, &unused));
}

TEST(main_layout, the_divider_kept_as_a_share_holds_after_maximising_and_restoring) {
    // The player drags the divider to 300 in a 728 high window.
    const int share = game_share_for_height(300, 728, 48);
    // The divider is kept as a per-mille share, not as pixels, so the same share laid out again at
    // 728 gives back 300 even after the window was 1400 high.
    auto layout_at = [&](int height) {
        main_layout_input in;
        in.client_width = 984;
        in.client_height = height;
        in.game_share_permille = share;
        in.divider_height = 6;
        in.min_text_height = 5 * 14 + 5;
        return compute_main_layout(in);
    };
    const main_layout before = layout_at(728);
    EXPECT_EQ(before.game_height, 300);
    const main_layout maximised = layout_at(1400);
    EXPECT_GT(maximised.main_display.height, before.main_display.height);
    const main_layout restored = layout_at(728);
    EXPECT_EQ(restored.game_height, before.game_height);
    EXPECT_EQ(restored.main_display.height, before.main_display.height);
    // Whatever the share and the window, the text keeps its five rows.
    for (int height : {300, 500, 728, 1000}) {
        main_layout_input in;
        in.client_width = 984;
        in.client_height = height;
        // 999 per mille asks for nearly all the height for the game area; the 75-pixel text
        // minimum still wins.
        in.game_share_permille = 999;
        in.divider_height = 6;
        in.min_text_height = 75;
        EXPECT_GE(compute_main_layout(in).main_display.height, 75) << height;
    }
}

TEST(main_layout, the_channel_window_has_a_handle_and_the_split_view_a_newest_pane) {
    main_layout_input in;
    in.client_width = 900;
    in.client_height = 480 + 6 + 400 + 48;
    in.divider_height = 6;
    in.channel_window_shown = true;
    in.channel_window_percent = 25;
    in.channel_divider_height = 6;
    in.min_channel_height = 56;
    in.min_text_height = 75;
    main_layout out = compute_main_layout(in);
    ASSERT_TRUE(out.channel_divider_shown);
    EXPECT_EQ(out.channel.y, 486);
    // The channel handle's 6 pixels come off first, 400 - 6 = 394, and 25 % of that is 98 by
    // integer division, placed below the game divider at 486.
    EXPECT_EQ(out.channel.height, (400 - 6) * 25 / 100);
    EXPECT_EQ(out.channel_divider.y, out.channel.y + out.channel.height);
    EXPECT_EQ(out.main_display.y, out.channel_divider.y + 6);
    EXPECT_FALSE(out.split_shown);
    // The share the handle's drag gives back is the share that lays it out there.
    EXPECT_EQ(channel_percent_for_height(out.channel.height, 400 - 6), 25);
    // Converting back clamps the share to 10..80 %, so 5 of 394 pixels gives 10 and 390 gives 80.
    EXPECT_EQ(channel_percent_for_height(5, 394), 10);
    EXPECT_EQ(channel_percent_for_height(390, 394), 80);

    // Split view: the newest pane at the bottom of the text, the handle above it, the older text on top.
    in.newest_pane_height = 6 * 14 + 5;
    in.split_divider_height = 6;
    out = compute_main_layout(in);
    ASSERT_TRUE(out.split_shown);
    EXPECT_EQ(out.newest_pane.y + out.newest_pane.height, out.input.y);
    EXPECT_EQ(out.newest_pane.height, 6 * 14 + 5);
    EXPECT_EQ(out.split_divider.y + 6, out.newest_pane.y);
    EXPECT_EQ(out.main_display.y + out.main_display.height, out.split_divider.y);
    // A small text area: the older text keeps its minimum, the pane gets the rest.
    in.client_height = 480 + 6 + 150 + 48;
    in.channel_window_shown = false;
    out = compute_main_layout(in);
    ASSERT_TRUE(out.split_shown);
    EXPECT_EQ(out.main_display.height, 75);
    EXPECT_EQ(out.newest_pane.height, 150 - 75 - 6);
}

#include "app/split_view_state.h"

TEST(split_view_state, paging_back_opens_it_and_returning_to_the_newest_text_closes_it) {
    using view = split_view_state::main_view;
    const view following{true, true, false};
    const view paged_back{false, false, false};
    const view frozen_at_newest{false, true, false};
    const view selecting_back{false, false, true};
    struct step {
        bool enabled;
        view seen;
        bool changed, open;
    } steps[] = {
        {true, following, false, false},
        {true, frozen_at_newest, false, false},  // frozen (Ctrl+S) but nothing older shown yet
        {true, selecting_back, false, false},    // a selection drag does not move the text under the mouse
        {true, paged_back, true, true},
        {true, frozen_at_newest, false, true},  // still scrolled back: stays
        {true, following, true, false},         // Escape, Ctrl+End, the bottom
        {false, paged_back, false, false},      // switched off
        {true, paged_back, true, true},
        {false, paged_back, true, false},  // switching off closes it
    };
    // update reports whether the open state changed. Of the views shown, only the paged-back one
    // opens the split. It stays open until the view follows the newest text again or the split is
    // disabled, and a view seen while disabled never opens it.
    split_view_state split;
    int i = 0;
    for (const step& s : steps) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(split.update(s.enabled, s.seen), s.changed);
        EXPECT_EQ(split.open(), s.open);
    }
    // A drag from 100 to 245 spans 145 = 10 * 14 + 5 pixels, which is 10 rows of 14. A 10-pixel
    // drag falls below the least and is clamped to min_rows.
    split.drag_to(100, 100 + 10 * 14 + 5, 14, 2);
    EXPECT_EQ(split.rows(), 10);
    split.drag_to(100, 110, 14, 2);
    EXPECT_EQ(split.rows(), split_view_state::min_rows);
    EXPECT_EQ(split.pane_height(14, 2), 2 * 14 + 5);
}
