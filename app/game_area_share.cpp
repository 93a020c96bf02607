#include "app/game_area_share.h"

#include <algorithm>

#include "app/client_settings.h"
#include "app/main_layout.h"

game_area_share::game_area_share(client_settings& settings) : settings_(settings) {
    permille_ = settings_.divider_share();
    old_pixels_ = permille_ == 0 ? settings_.old_divider_pixels() : 0;
}

void game_area_share::adopt_old_pixels(int client_height, int input_height) {
    if (old_pixels_ <= 0 || client_height <= input_height)
        return;
    // The pixels were right for the window they were dragged in: as a share of this one they are at
    // worst too much, and the layout keeps the text's five rows whatever the share says.
    permille_ = game_share_for_height(old_pixels_, client_height, input_height);
    old_pixels_ = 0;
    keep();
}

void game_area_share::drag_to(int game_height, const main_layout_input& in) {
    const int wanted = std::max(1, std::min(game_height, most_game_height(in)));
    permille_ = game_share_for_height(wanted, in.client_height, in.input_height);
    old_pixels_ = 0;
}

void game_area_share::step(int direction, int game_height, const main_layout_input& in) {
    drag_to(stepped_game_height(game_height, direction, in), in);
}

void game_area_share::keep() {
    settings_.keep_divider_share(permille_);
}
