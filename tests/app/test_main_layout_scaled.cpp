// The main window's layout at large text (100, 150 and 200 %) and small windows: every part stays
// inside the window in its order, the main text keeps its rows, the channel window its tab strip and
// rows, and the game area gives way first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_layout.h"
#include "widgets/core/display_text_scale.h"

namespace {

struct layout_case {
    int scale, width, height;
    bool channel, find, split;
    std::string name() const {
        return std::to_string(scale) + "% " + std::to_string(width) + "x" + std::to_string(height) +
               (channel ? " channel" : "") + (find ? " find" : "") + (split ? " split" : "");
    }
};

main_layout_input input_for(const layout_case& c) {
    main_layout_input in;
    in.client_width = c.width;
    in.client_height = c.height;
    main_layout_metrics metrics;
    metrics.line_height = scaled_pixels(14, c.scale);
    metrics.border = 2;
    metrics.scale_percent = c.scale;
    apply_layout_minimums(in, metrics);
    in.divider_height = 6;
    in.channel_window_shown = c.channel;
    in.channel_window_percent = 25;
    in.channel_divider_height = 6;
    in.find_height = c.find ? scaled_pixels(30, c.scale) : 0;
    in.newest_pane_height = c.split ? 6 * metrics.line_height + 5 : 0;
    in.split_divider_height = 6;
    return in;
}

std::vector<layout_case> cases() {
    std::vector<layout_case> all;
    for (int scale : {100, 150, 200})
        for (auto [width, height] : {std::pair{1600, 1000}, {984, 728}, {1024, 768}, {800, 600}, {640, 480}})
            for (int parts = 0; parts < 8; ++parts)
                all.push_back({scale, width, height, (parts & 1) != 0, (parts & 2) != 0, (parts & 4) != 0});
    return all;
}

// The visible parts from top to bottom: each starts where the one above ends and the last ends at
// the input line, which ends at the window's bottom.
void expect_stacked(const main_layout& out, const main_layout_input& in) {
    std::vector<layout_rect> column;
    if (out.divider_shown)
        column.push_back(out.divider);
    if (out.channel_shown)
        column.push_back(out.channel);
    if (out.channel_divider_shown)
        column.push_back(out.channel_divider);
    if (out.find_shown)
        column.push_back(out.find);
    column.push_back(out.main_display);
    if (out.split_shown) {
        column.push_back(out.split_divider);
        column.push_back(out.newest_pane);
    }
    column.push_back(out.input);
    int y = out.game_height;
    for (const layout_rect& r : column) {
        EXPECT_EQ(r.y, y);
        EXPECT_GE(r.height, 1);
        EXPECT_EQ(r.width, in.client_width);
        y = r.y + r.height;
    }
    EXPECT_EQ(y, in.client_height);
    EXPECT_EQ(out.scanner_tabs.x + out.scanner_tabs.width, in.client_width);
    EXPECT_EQ(out.scanner_tabs.height, std::max(1, out.game_height));
}

}  // namespace

TEST(main_layout_scaled, every_part_keeps_its_rows_wherever_the_window_allows) {
    for (const layout_case& c : cases()) {
        SCOPED_TRACE(c.name());
        const main_layout_input in = input_for(c);
        const main_layout out = compute_main_layout(in);
        expect_stacked(out, in);
        EXPECT_EQ(out.control_change.width, scaled_pixels(CONTROL_CHANGE_WIDTH, c.scale));
        EXPECT_GE(out.main_display.height, in.min_text_height);
        if (c.height >= minimum_client_height(in)) {
            // The window's minimum size holds: nothing is squeezed below its minimum.
            EXPECT_EQ(out.channel_shown, c.channel);
            if (c.channel)
                EXPECT_GE(out.channel.height, in.min_channel_height);
            EXPECT_GE(out.game_height, in.min_game_height);
            EXPECT_EQ(out.find_shown, c.find);
        }
        if (out.channel_shown)
            EXPECT_GE(out.channel.height, in.min_channel_height) << "a channel window too small for its tabs";
    }
}

TEST(main_layout_scaled, minimums_grow_with_the_scale_and_fit_a_common_screen_at_200) {
    const struct {
        int scale, min_text, min_channel, min_game, column;
    } expected[] = {
        {100, 5 * 14 + 5, 28 + 2 * 14 + 5, 200, 120},
        {150, 5 * 21 + 5, 42 + 2 * 21 + 5, 300, 180},
        {200, 5 * 28 + 5, 56 + 2 * 28 + 5, 400, 240},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.scale);
        const main_layout_input in = input_for({e.scale, 984, 728, true, false, false});
        EXPECT_EQ(in.min_text_height, e.min_text);
        EXPECT_EQ(in.min_channel_height, e.min_channel);
        EXPECT_EQ(in.min_game_height, e.min_game);
        EXPECT_EQ(in.control_change_width, e.column);
        EXPECT_EQ(minimum_client_height(in), 48 + 6 + e.min_text + e.min_channel + 6 + e.min_game);
    }
    // At 200 % with the channel window, find field and all, the window fits a 1000-pixel-high screen.
    EXPECT_LE(minimum_client_height(input_for({200, 984, 728, true, true, false})), 1000 - 60);
}

TEST(main_layout_scaled, the_channel_window_keeps_its_tabs_and_the_game_area_gives_way) {
    // 200 % in a 728-high window: the standard 480-pixel game area would leave the channel window
    // too little for its tab strip; the game area gives way instead.
    main_layout_input in = input_for({200, 984, 728, true, false, false});
    main_layout out = compute_main_layout(in);
    ASSERT_TRUE(out.channel_shown);
    EXPECT_EQ(out.channel.height, in.min_channel_height);
    EXPECT_EQ(out.main_display.height, in.min_text_height);
    EXPECT_EQ(out.game_height, 728 - 48 - 6 - in.min_channel_height - 6 - in.min_text_height);
    EXPECT_EQ(most_game_height(in), out.game_height);

    // A window smaller than anything can fit: the main text keeps its rows, the channel window goes
    // rather than drawing over its tabs.
    in.client_height = 48 + 6 + in.min_text_height + in.min_channel_height / 2;
    out = compute_main_layout(in);
    EXPECT_FALSE(out.channel_shown);
    EXPECT_EQ(out.game_height, 0);
    EXPECT_GE(out.main_display.height, in.min_text_height);
}

TEST(main_layout_scaled, the_divider_steps_by_keys_within_what_the_layout_allows) {
    main_layout_input in = input_for({200, 984, 1000, true, false, false});
    const int step = (1000 - 48) / 20;
    const int most = most_game_height(in);
    const struct {
        int from, direction, to;
    } cases[] = {
        {480, -1, 480 - step}, {480, 1, 480 + step}, {1, -1, 1},
        {most, 1, most},       {most - 3, 1, most},  {480, 0, 480},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepped_game_height(c.from, c.direction, in), c.to) << c.from << " " << c.direction;
    in.game_share_permille = game_share_for_height(stepped_game_height(480, -1, in), 1000, 48);
    const main_layout out = compute_main_layout(in);
    EXPECT_EQ(out.game_height, 480 - step);
    EXPECT_EQ(divider_words(out, in), "Game area 45 percent, text 55 percent");
}

TEST(main_layout_scaled, the_least_window_never_outgrows_the_screen) {
    const main_layout_input at_200 = input_for({200, 984, 728, true, false, false});
    const main_layout_input at_400 = [] {
        main_layout_input in = input_for({200, 984, 728, true, false, false});
        main_layout_metrics metrics;
        metrics.line_height = 56;
        metrics.scale_percent = 400;
        apply_layout_minimums(in, metrics);
        return in;
    }();
    const struct {
        const main_layout_input* in;
        int screen_width, screen_height, width, height;
    } cases[] = {
        {&at_200, 1600, 1000, 240 + 360, minimum_client_height(at_200)},
        {&at_200, 0, 0, 240 + 360, minimum_client_height(at_200)},
        {&at_400, 1600, 1000, 480 + 360, 900},
        {&at_400, 640, 480, 576, 432},
    };
    for (const auto& c : cases) {
        const layout_rect least = minimum_client_size(*c.in, c.screen_width, c.screen_height);
        EXPECT_EQ(least.width, c.width) << c.screen_width;
        EXPECT_EQ(least.height, c.height) << c.screen_height;
    }
    EXPECT_GT(minimum_client_height(at_400), 1000) << "the case the cap is for";
}
