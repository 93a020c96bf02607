/*
 * Turns a drag into the channel window's percent, set on the character during the drag and saved
 * only by keep().
 */
#include "app/channel_window_share.h"

#include "app/client_settings.h"
#include "app/main_layout.h"

channel_window_share::channel_window_share(client_settings& settings) : settings_(settings) {}

int channel_window_share::percent() const {
    return settings_.current().channel_window_height;
}

bool channel_window_share::drag_to(const main_layout& last, int divider_top, int divider_thickness) {
    if (!last.channel_shown)
        return false;
    const int channel_top = last.channel.y;
    const int find = last.find_shown ? last.find.height : 0;
    // The area runs from the channel top to the input line, less any find bar and the handle:
    // channel at 100, input at 600 and a 6-pixel handle give 494.
    const int area = last.input.y - channel_top - find - divider_thickness;
    const int wanted = channel_percent_for_height(divider_top - channel_top, area);
    if (wanted == percent())
        return false;
    settings_.character().set_channel_window_height(wanted);
    return true;
}

void channel_window_share::keep() {
    settings_.save_character();
}
