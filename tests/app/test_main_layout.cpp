#include "app/main_layout.h"

#include <gtest/gtest.h>

TEST(main_layout, fixed_columns_and_input_at_the_bottom) {
    main_layout_input in;
    in.client_width = 984;
    in.client_height = 680;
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
        for (const layout_rect& r : {out.control_change, out.scanner_tabs, out.input, out.channel, out.main_display}) {
            EXPECT_GE(r.width, 1);
            EXPECT_GE(r.height, 1);
        }
    }
}
