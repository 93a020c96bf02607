/*
 * Runs, in order, the steps refresh_steps picks for a model change; each step is one call on the
 * tabbed display or on the control-change column.
 */
#include "displays/wx/game_display_refresher.h"

#include "displays/wx/control_change_window.h"
#include "displays/wx/main_tabbed_display.h"

void game_display_refresher::run(model_change change, bool ship_changed, bool crew_changed) {
    // Steps run in the order the table lists them, so the table alone decides which window is
    // refreshed before which.
    for (refresh_step step : refresh_steps(change, ship_changed, crew_changed)) {
        switch (step) {
            case refresh_step::update_and_lay_out_tabs:
                tabs_.update_and_lay_out();
                break;
            case refresh_step::rebuild_control_column:
                column_.rebuild();
                break;
            case refresh_step::lay_out_stale_tabs:
                tabs_.ship_moved();
                break;
            case refresh_step::update_main_scanner:
                tabs_.scanner()->update();
                break;
            case refresh_step::drop_star_map_images:
                tabs_.drop_star_map_images();
                break;
            case refresh_step::recentre_star_map_tab:
                tabs_.recentre_star_map_tab();
                break;
            case refresh_step::clear_outputs:
                tabs_.clear_outputs();
                break;
            case refresh_step::disconnect_clear_tabs:
                tabs_.disconnect_clear();
                break;
        }
    }
}
