#include "app/main_layout.h"

#include <algorithm>

#include "widgets/core/display_text_scale.h"

namespace {
layout_rect make_rect(int x, int y, int width, int height) {
    layout_rect rect;
    rect.x = x;
    rect.y = y;
    rect.width = std::max(1, width);
    rect.height = std::max(1, height);
    return rect;
}

// The text area's least height: the divider, the find strip, the main text's rows and, when it is
// shown, the channel window with its handle.
int text_area_minimum(const main_layout_input& in) {
    int least =
        std::max(0, in.divider_height) + std::max(0, in.find_height) + std::max(0, in.min_text_height);
    if (in.channel_window_shown && in.min_channel_height > 0)
        least += in.min_channel_height + std::max(0, in.channel_divider_height);
    return least;
}

}  // namespace

void apply_layout_minimums(main_layout_input& in, const main_layout_metrics& metrics) {
    constexpr int text_rows = 5, channel_rows = 2;
    const int line = std::max(1, metrics.line_height);
    const int frame = 2 * std::max(0, metrics.border) + 1;
    auto scaled = [&metrics](int pixels) { return scaled_pixels(pixels, metrics.scale_percent); };
    in.min_text_height = text_rows * line + frame;
    // The channel window's tab strip grows with the button font; its rows are the main text's.
    in.min_channel_height = scaled(28) + channel_rows * line + frame;
    // The game tabs' strip, the three status lines and a display, all in the button font: the window
    // is never made smaller than that leaves.
    in.min_game_height = scaled(200);
    in.control_change_width = scaled(CONTROL_CHANGE_WIDTH);
}

int minimum_client_height(const main_layout_input& in) {
    return in.input_height + text_area_minimum(in) + std::max(0, in.min_game_height);
}

layout_rect minimum_client_size(const main_layout_input& in, int screen_width, int screen_height) {
    layout_rect size;
    size.width = in.control_change_width + 360;
    size.height = minimum_client_height(in);
    if (screen_width > 0)
        size.width = std::min(size.width, screen_width * 9 / 10);
    if (screen_height > 0)
        size.height = std::min(size.height, screen_height * 9 / 10);
    return size;
}

int most_game_height(const main_layout_input& in) {
    return std::max(1, in.client_height - in.input_height - text_area_minimum(in));
}

int stepped_game_height(int game_height, int direction, const main_layout_input& in) {
    const int room = std::max(0, in.client_height - in.input_height);
    const int step = std::max(1, room / 20);
    const int moved = game_height + (direction < 0 ? -step : direction > 0 ? step : 0);
    return std::clamp(moved, 1, most_game_height(in));
}

std::string divider_words(const main_layout& out, const main_layout_input& in) {
    const int room = std::max(1, in.client_height - in.input_height);
    const int game = std::clamp((out.game_height * 100 + room / 2) / room, 0, 100);
    return "Game area " + std::to_string(game) + " percent, text " + std::to_string(100 - game) + " percent";
}

int game_share_for_height(int game_height, int client_height, int input_height) {
    const long room = std::max(1, client_height - input_height);
    const long share = (static_cast<long>(std::max(0, game_height)) * 1000 + room / 2) / room;
    return static_cast<int>(std::clamp<long>(share, 1, 999));
}

int channel_percent_for_height(int channel_height, int text_area_height) {
    const long area = std::max(1, text_area_height);
    const long percent = (static_cast<long>(std::max(0, channel_height)) * 100 + area / 2) / area;
    return static_cast<int>(std::clamp<long>(percent, 10, 80));
}

main_layout compute_main_layout(const main_layout_input& in) {
    const int width = in.client_width;
    const int height = in.client_height;
    main_layout out;
    int game = in.game_height > 0 ? in.game_height : SCANNER_HEIGHT;
    if (in.game_share_permille > 0) {
        const long room = std::max(0, height - in.input_height);
        game = static_cast<int>((room * std::min(in.game_share_permille, 999) + 500) / 1000);
    }
    if (in.min_text_height > 0) {
        // The text area's minimum (the main text's rows, and the channel window's tab strip and rows)
        // comes first: a small window squeezes the game area. The game area's own minimum is kept by
        // the window's minimum size, not here.
        game = std::max(0, std::min(game, height - in.input_height - text_area_minimum(in)));
    }
    out.game_height = game;
    out.control_change = make_rect(0, 0, in.control_change_width, game);
    out.scanner_tabs = make_rect(in.control_change_width, 0, width - in.control_change_width, game);
    int top = game;
    if (in.divider_height > 0) {
        out.divider = make_rect(0, top, width, in.divider_height);
        out.divider_shown = true;
        top += in.divider_height;
    }
    out.input = make_rect(0, height - in.input_height, width, in.input_height);
    int bottom = height - in.input_height;
    // The find field's strip and the handle are not the channel window's to share.
    const int handle = std::max(0, in.channel_divider_height);
    const int shared = bottom - top - std::max(0, in.find_height) - handle;
    long product = static_cast<long>(in.channel_window_percent) * shared;
    int channel_height = product < 100 ? 1 : static_cast<int>(product / 100);
    if (in.min_channel_height > 0)
        channel_height = std::max(channel_height, in.min_channel_height);
    if (in.min_text_height > 0)
        channel_height = std::min(channel_height, shared - in.min_text_height);
    // A window too small for the channel window's tab strip and rows as well as the main text's: the
    // channel window goes rather than drawing its text over its tabs. The main text keeps its rows;
    // the window's minimum size keeps this from happening wherever the screen is tall enough.
    const bool channel_fits = in.min_channel_height <= 0 || channel_height >= in.min_channel_height;
    if (in.channel_window_shown && channel_fits) {
        out.channel = make_rect(0, top, width, channel_height);
        out.channel_shown = true;
        top += out.channel.height;
        if (handle > 0) {
            out.channel_divider = make_rect(0, top, width, handle);
            out.channel_divider_shown = true;
            top += handle;
        }
    }
    if (in.find_height > 0) {
        out.find = make_rect(0, top, width, in.find_height);
        out.find_shown = true;
        top += in.find_height;
    }
    int text_bottom = bottom;
    if (in.newest_pane_height > 0) {
        // The older text keeps its minimum; the newest pane takes what is left up to its height.
        const int handle = std::max(0, in.split_divider_height);
        const int room = bottom - top - handle - std::max(0, in.min_text_height);
        const int pane = std::min(in.newest_pane_height, room);
        if (pane > 0) {
            out.newest_pane = make_rect(0, bottom - pane, width, pane);
            out.split_divider = make_rect(0, bottom - pane - handle, width, std::max(1, handle));
            out.split_shown = true;
            text_bottom = bottom - pane - handle;
        }
    }
    out.main_display = make_rect(0, top, width, text_bottom - top);
    return out;
}
