#include "displays/wx/game_display_refresher.h"

#include "displays/wx/control_change_window.h"
#include "displays/wx/main_tabbed_display.h"

void game_display_refresher::ships_changed() {
    tabs_.update_and_lay_out();
    column_.rebuild();
}

void game_display_refresher::ship_moved() {
    tabs_.ship_moved();
    tabs_.scanner()->update();
}

void game_display_refresher::control_changed(bool ship_changed, bool crew_changed) {
    if (ship_changed)
        ships_changed();
    if (crew_changed)
        ships_changed();
    tabs_.recentre_star_map_tab();
    tabs_.clear_outputs();
}

void game_display_refresher::star_map_changed() { tabs_.drop_star_map_images(); }

void game_display_refresher::mining_or_starports_changed() { tabs_.scanner()->update(); }

void game_display_refresher::model_cleared() {
    tabs_.drop_star_map_images();
    // Twice, as the disconnect has always done: the second pass sees the emptied control state.
    for (int pass = 0; pass < 2; pass++) ships_changed();
    tabs_.disconnect_clear();
}
