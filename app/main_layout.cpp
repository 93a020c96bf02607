#include "app/main_layout.h"

#include <algorithm>

namespace {
layout_rect make_rect(int x, int y, int width, int height) {
    layout_rect rect;
    rect.x = x;
    rect.y = y;
    rect.width = std::max(1, width);
    rect.height = std::max(1, height);
    return rect;
}
}  // namespace

int minimum_client_height(const main_layout_input& in) {
    return in.input_height + std::max(0, in.divider_height) + std::max(0, in.find_height) +
           std::max(0, in.min_text_height);
}

main_layout compute_main_layout(const main_layout_input& in) {
    const int width = in.client_width;
    const int height = in.client_height;
    main_layout out;
    int game = in.game_height > 0 ? in.game_height : SCANNER_HEIGHT;
    if (in.min_text_height > 0) {
        // The text area's minimum comes first: a small window squeezes the game area.
        int room = height - minimum_client_height(in);
        game = std::max(0, std::min(game, room));
    }
    out.game_height = game;
    out.control_change = make_rect(0, 0, CONTROL_CHANGE_WIDTH, game);
    out.scanner_tabs = make_rect(CONTROL_CHANGE_WIDTH, 0, width - CONTROL_CHANGE_WIDTH, game);
    int top = game;
    if (in.divider_height > 0) {
        out.divider = make_rect(0, top, width, in.divider_height);
        out.divider_shown = true;
        top += in.divider_height;
    }
    out.input = make_rect(0, height - in.input_height, width, in.input_height);
    int bottom = height - in.input_height;
    if (in.channel_window_shown) {
        // The find field's strip is not the channel window's to share.
        long product =
            static_cast<long>(in.channel_window_percent) * (bottom - top - std::max(0, in.find_height));
        int channel_height = product < 100 ? 1 : static_cast<int>(product / 100);
        out.channel = make_rect(0, top, width, channel_height);
        out.channel_shown = true;
        top += out.channel.height;
    }
    if (in.find_height > 0) {
        out.find = make_rect(0, top, width, in.find_height);
        out.find_shown = true;
        top += in.find_height;
    }
    out.main_display = make_rect(0, top, width, bottom - top);
    return out;
}
