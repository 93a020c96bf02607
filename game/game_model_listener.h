#pragma once
// What the displays are told after the model changes, one call per kind of change; the main window
// implements it and refreshes its windows (which windows is its business).

class game_model_listener {
  public:
    virtual ~game_model_listener() = default;
    // "ship_list": every scanner window updates and lays out; the control-change buttons are rebuilt.
    virtual void ships_changed() = 0;
    // "ship_pos": tabs whose action buttons are stale lay out again; the main scanner window updates.
    virtual void ship_moved() = 0;
    // "crew_list", "crew_pos": as for ships_changed.
    virtual void crew_changed() = 0;
    // "control_change", with which ids changed; the star maps drop their images, the star map tabs
    // re-centre and the tabs' output areas clear.
    virtual void control_changed(bool ship_changed, bool crew_changed) = 0;
    // "int_scan_data", "flux_data": every star map drops its cached image and repaints.
    virtual void star_map_changed() = 0;
    // "mblock_data", "mclaim_reset", "starport_data", "starport_clear": the main scanner window updates.
    virtual void mining_or_starports_changed() = 0;
    // After the disconnect clear.
    virtual void model_cleared() = 0;
};
