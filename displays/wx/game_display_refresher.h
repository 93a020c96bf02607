/*
 * Turns each game_model_listener callback into a model_change and runs the table's steps against
 * the tabs and the column it holds.
 */
#pragma once
// The main window hands its game_model_listener calls here; the table of displays/refresh_table.h
// says which windows refresh, in what order.

#include "displays/refresh_table.h"
#include "game/game_model_listener.h"

class control_change_window;
class main_tabbed_display;

class game_display_refresher : public game_model_listener {
  public:
    game_display_refresher(main_tabbed_display& tabs, control_change_window& column)
        : tabs_(tabs), column_(column) {}

    void ships_changed() override { run(model_change::ships); }
    void ship_moved() override { run(model_change::ship_moved); }
    void crew_changed() override { run(model_change::crew); }
    void control_changed(bool ship_changed, bool crew_changed) override {
        run(model_change::control, ship_changed, crew_changed);
    }
    void star_map_changed() override { run(model_change::star_map); }
    void mining_or_starports_changed() override { run(model_change::mining_or_starport); }
    void model_cleared() override { run(model_change::cleared); }

  private:
    // The two flags matter only for control changes; every other callback passes false for both.
    void run(model_change change, bool ship_changed = false, bool crew_changed = false);

    // Both windows must outlive the refresher. In game_half it is the last member, so it is
    // destroyed before the tabs.
    main_tabbed_display& tabs_;
    control_change_window& column_;
};
