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

main_layout compute_main_layout(const main_layout_input& in) {
    const int width = in.client_width;
    const int height = in.client_height;
    main_layout out;
    out.control_change = make_rect(0, 0, CONTROL_CHANGE_WIDTH, SCANNER_HEIGHT);
    out.scanner_tabs = make_rect(CONTROL_CHANGE_WIDTH, 0, width - CONTROL_CHANGE_WIDTH, SCANNER_HEIGHT);
    int top = out.scanner_tabs.height;
    out.input = make_rect(0, height - in.input_height, width, in.input_height);
    int bottom = height - in.input_height;
    if (in.channel_window_shown) {
        long product = static_cast<long>(in.channel_window_percent) * (bottom - top);
        int channel_height = product < 100 ? 1 : static_cast<int>(product / 100);
        out.channel = make_rect(0, top, width, channel_height);
        out.channel_shown = true;
        top += out.channel.height;
    }
    out.main_display = make_rect(0, top, width, bottom - top);
    return out;
}
