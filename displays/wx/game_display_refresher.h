#pragma once
// Which windows of the game half refresh after each kind of model change, and in what order: the main
// window hands its game_model_listener calls here.

#include "game/game_model_listener.h"

class control_change_window;
class main_tabbed_display;

class game_display_refresher : public game_model_listener {
  public:
    game_display_refresher(main_tabbed_display& tabs, control_change_window& column)
        : tabs_(tabs), column_(column) {}

    void ships_changed() override;
    void ship_moved() override;
    void crew_changed() override { ships_changed(); }
    void control_changed(bool ship_changed, bool crew_changed) override;
    void star_map_changed() override;
    void mining_or_starports_changed() override;
    void model_cleared() override;

  private:
    main_tabbed_display& tabs_;
    control_change_window& column_;
};
