#pragma once
// Which windows of the game half refresh after each kind of model change, and in what order, as a
// table: the window side (displays/wx/game_display_refresher.h) carries the steps out.

#include <vector>

enum class model_change {
    ships,               // "ship_list"
    ship_moved,          // "ship_pos"
    crew,                // "crew_list", "crew_pos"
    control,             // "control_change"
    star_map,            // "int_scan_data", "flux_data"
    mining_or_starport,  // "mblock_data", "mclaim_reset", "starport_data", "starport_clear"
    cleared,             // after the disconnect clear
};

enum class refresh_step {
    update_and_lay_out_tabs,  // every tab's scanner window updates, the tab lays out (buttons rebuilt)
    rebuild_control_column,   // the control-change buttons
    lay_out_stale_tabs,       // tabs whose action buttons no longer fit the ship's situation
    update_main_scanner,      // the main window's scanner chooses and repaints its display
    drop_star_map_images,     // every star map renders its grid anew
    recentre_star_map_tab,    // on the controlled ship or crew member
    clear_outputs,            // every tab's command output area
    disconnect_clear_tabs,    // the "Main Window" tab's disconnect clear
};

// For a control change, `ship_changed` and `crew_changed` say which ids changed.
std::vector<refresh_step> refresh_steps(model_change change, bool ship_changed = false,
                                        bool crew_changed = false);
