#pragma once
// game_read_port over the live game_model (read only: a star map cell that is not held is reported
// missing, never requested). And scripting_model_listener: a game_model_listener that passes every
// call on to the shell's listener and turns them into script events (control_changed, ship_position,
// location_changed when the controlled ship's place changed).

#include "game/game_model.h"
#include "game/game_model_listener.h"
#include "scripting/game_read_port.h"

class scripting_core;

class game_model_read_adapter : public game_read_port {
  public:
    explicit game_model_read_adapter(game_model& model) : model_(model) {}

    std::optional<script_ship_view> controlled_ship() override;
    std::optional<script_crew_view> controlled_crew() override;
    std::vector<script_ship_view> ships() override;
    std::vector<script_crew_view> crew() override;
    std::vector<script_body_view> current_system_bodies() override;
    std::optional<uint32_t> star_map_cell(int32_t x, int32_t y, int32_t universe) override;

  private:
    game_model& model_;
};

class scripting_model_listener : public game_model_listener {
  public:
    // `next` (may be null) is told everything first.
    scripting_model_listener(game_model& model, scripting_core& core, game_model_listener* next)
        : model_(model), core_(core), next_(next) {}

    void ships_changed() override;
    void ship_moved() override;
    void crew_changed() override;
    void control_changed(bool ship_changed, bool crew_changed) override;
    void star_map_changed() override;
    void mining_or_starports_changed() override;
    void model_cleared() override;

  private:
    void check_location();

    game_model& model_;
    scripting_core& core_;
    game_model_listener* next_;
    std::string last_location_;
};
