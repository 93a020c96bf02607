// The arrangement of the main window's children for a client size: the standard fixed layout,
// with the player's comforts when they are on (a divider between the game area and the text area
// that moves the text area's top, and the find field over the main text).
#pragma once

#include <string>

struct layout_rect {
    int x = 0, y = 0, width = 1, height = 1;
};

constexpr int CONTROL_CHANGE_WIDTH = 120;

struct main_layout_input {
    int client_width = 0;
    int client_height = 0;
    int input_height = 48;
    bool channel_window_shown = false;  // logged in and "channel_window_enable" on
    int channel_window_percent = 25;
    // The game area's height (the divider's position); 0: the standard 480.
    int game_height = 0;
    // The divider's position as the game area's share of the room above the input line, in
    // thousandths; when set it wins over `game_height`, so the text grows and shrinks with the window.
    int game_share_permille = 0;
    // The divider's thickness, taken from the top of the text area; 0: no divider.
    int divider_height = 0;
    // The text area keeps at least this height (five rows of text): the game area gives way first.
    int min_text_height = 0;
    // The find field's strip over the main text; 0: closed.
    int find_height = 0;
    // A handle below the channel window (its thickness; 0: none). The channel window keeps at least
    // `min_channel_height`; both give way to the main text's minimum.
    int channel_divider_height = 0;
    int min_channel_height = 0;
    // Split view: the newest text's pane under the main text (its height; 0: closed) with a handle
    // of `split_divider_height` above it. The older text above keeps `min_text_height` first.
    int newest_pane_height = 0;
    int split_divider_height = 0;
    // The control-change column's width (CONTROL_CHANGE_WIDTH grown with the display text scale).
    int control_change_width = CONTROL_CHANGE_WIDTH;
    // The game area keeps at least this height (its tab strip, the status bar and a usable display)
    // once the text and the channel window have their minimums; 0: none.
    int min_game_height = 0;
};

// The least heights of the text, the channel window and the game area, and the control-change
// column's width, for the main text's line height and border and the display text scale (percent):
// at 200 % every owner-drawn row is twice as tall, and so is every minimum built from them.
struct main_layout_metrics {
    int line_height = 14;
    int border = 2;
    int scale_percent = 100;
};
void apply_layout_minimums(main_layout_input& in, const main_layout_metrics& metrics);

struct main_layout {
    layout_rect control_change;
    layout_rect scanner_tabs;
    layout_rect divider;
    bool divider_shown = false;
    layout_rect input;
    layout_rect channel;
    bool channel_shown = false;
    layout_rect channel_divider;
    bool channel_divider_shown = false;
    layout_rect find;
    bool find_shown = false;
    layout_rect main_display;
    layout_rect split_divider;
    layout_rect newest_pane;
    bool split_shown = false;
    int game_height = 0;  // what the game area got
};

constexpr int SCANNER_HEIGHT = 480;

main_layout compute_main_layout(const main_layout_input& in);

// The smallest client height that leaves the input line, the divider, `min_text_height` of text, the
// channel window's minimum with its handle (when shown) and `min_game_height`.
int minimum_client_height(const main_layout_input& in);
// The window's least client size: the control column and 360 pixels across, minimum_client_height()
// down; but never more than nine tenths of a screen `screen_width` x `screen_height` (0: not known),
// so that very large text cannot push the window off the screen (its layout then squeezes).
layout_rect minimum_client_size(const main_layout_input& in, int screen_width, int screen_height);
// The tallest game area the window allows: what is left above the input line once the divider, the
// find strip, the text and the channel window have their minimums (at least 1).
int most_game_height(const main_layout_input& in);

// The divider one key step from `game_height`: a twentieth of the room above the input line up
// (direction < 0) or down, within 1 and most_game_height().
int stepped_game_height(int game_height, int direction, const main_layout_input& in);
// What a step of the divider leaves, for speech: "Game area 40 percent, text 60 percent".
std::string divider_words(const main_layout& out, const main_layout_input& in);

// The game area's share (thousandths, 1 to 999) for a game area of `game_height` pixels in a window
// whose client area is `client_height` high above an input line of `input_height`.
int game_share_for_height(int game_height, int client_height, int input_height);

// The channel window's share (percent of the text area, 10 to 80) that gives it about `channel_height`
// pixels of a text area `text_area_height` high.
int channel_percent_for_height(int channel_height, int text_area_height);
