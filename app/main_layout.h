// The fixed arrangement of the main window's children for a client size.
#pragma once

struct layout_rect {
    int x = 0, y = 0, width = 1, height = 1;
};

struct main_layout_input {
    int client_width = 0;
    int client_height = 0;
    int input_height = 48;
    bool channel_window_shown = false;  // logged in and "channel_window_enable" on
    int channel_window_percent = 25;
};

struct main_layout {
    layout_rect control_change;
    layout_rect scanner_tabs;
    layout_rect input;
    layout_rect channel;
    bool channel_shown = false;
    layout_rect main_display;
};

constexpr int CONTROL_CHANGE_WIDTH = 120;
constexpr int SCANNER_HEIGHT = 480;

main_layout compute_main_layout(const main_layout_input& in);
