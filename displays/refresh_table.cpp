#include "displays/refresh_table.h"

std::vector<refresh_step> refresh_steps(model_change change, bool ship_changed, bool crew_changed) {
    using step = refresh_step;
    const std::vector<step> roster = {step::update_and_lay_out_tabs, step::rebuild_control_column};
    switch (change) {
        case model_change::ships:
        case model_change::crew:
            return roster;
        case model_change::ship_moved:
            return {step::lay_out_stale_tabs, step::update_main_scanner};
        case model_change::control: {
            std::vector<step> steps;
            // As for a roster change, once per id that changed.
            for (bool changed : {ship_changed, crew_changed})
                if (changed)
                    steps.insert(steps.end(), roster.begin(), roster.end());
            // The maps now follow another ship: their grids, text boxes and brackets start afresh.
            steps.push_back(step::drop_star_map_images);
            steps.push_back(step::recentre_star_map_tab);
            steps.push_back(step::clear_outputs);
            return steps;
        }
        case model_change::star_map:
            return {step::drop_star_map_images};
        case model_change::mining_or_starport:
            return {step::update_main_scanner};
        case model_change::cleared: {
            // The roster twice, as the disconnect has always done: the second pass sees the emptied
            // control state.
            std::vector<step> steps = {step::drop_star_map_images};
            for (int pass = 0; pass < 2; pass++) steps.insert(steps.end(), roster.begin(), roster.end());
            steps.push_back(step::disconnect_clear_tabs);
            return steps;
        }
    }
    return {};
}
