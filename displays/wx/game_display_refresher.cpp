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
    // The star map tabs would re-centre here once the star map display exists.
    tabs_.clear_outputs();
}

void game_display_refresher::mining_or_starports_changed() { tabs_.scanner()->update(); }

void game_display_refresher::model_cleared() {
    // Twice, as the disconnect has always done: the second pass sees the emptied control state.
    for (int pass = 0; pass < 2; pass++) ships_changed();
    tabs_.disconnect_clear();
}
