// "What changed?": a picture of what the player follows in the game model (what is controlled, the
// place, the position, fuel, where each crew member is, the ships the scanner lists), taken at each
// press of the key, and one sentence saying how the model differs from the last picture ("moved 3
// light-years north-east; fuel 42 to 37; Vex Lee now aboard Kestrel"). Beside it the thresholds,
// announced as they happen while their switch is on: fuel falling below a level, arrival in an orbit
// or a system, a new ship in the scanner's range.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/game_model_listener.h"

class game_model;
class spoken_scanner;

struct game_picture {
    std::string control;  // spoken_control
    std::string place;    // spoken_place
    int location_type = 0;
    bool interstellar = false;
    std::string system;  // the system's location text inside one
    int32_t universe = 0;
    double x = 0, y = 0;  // light-years between the stars, metres in a system
    int fuel = -1;        // whole units; -1 without a ship
    std::map<int32_t, std::pair<std::string, int32_t>> crew;  // id: name, ship aboard (0: on foot)
    std::map<int32_t, std::string> ships_in_range;            // id: name
    std::map<int32_t, std::string> ship_names;                // every ship of the player's
};

// `scanner` may be null (no ships in range then).
game_picture take_game_picture(game_model& model, spoken_scanner* scanner);

// One sentence, parts joined by "; "; "Nothing changed" when nothing did.
std::string describe_game_changes(const game_picture& before, const game_picture& after);

// The key's state: the last picture.
class game_change_summary {
  public:
    game_change_summary(game_model& model, spoken_scanner* scanner) : model_(model), scanner_(scanner) {}
    // What changed since the last call (the first: since the model was first seen, an empty picture).
    std::string what_changed();

  private:
    game_model& model_;
    spoken_scanner* scanner_;
    game_picture last_;
};

// The thresholds' levels.
struct game_thresholds_settings {
    bool enabled = true;
    int fuel_below = 20;  // whole units
};

// A listener to the model's updates (after the scanner's, whose list it reads) that says each
// threshold crossed through `announce`.
class game_thresholds : public game_model_listener {
  public:
    game_thresholds(game_model& model, spoken_scanner* scanner,
                    std::function<void(const std::string&)> announce)
        : model_(model), scanner_(scanner), announce_(std::move(announce)) {}

    void set_settings(const game_thresholds_settings& settings) { settings_ = settings; }
    const game_thresholds_settings& settings() const { return settings_; }

    void ships_changed() override { check(); }
    void ship_moved() override { check(); }
    void crew_changed() override { check(); }
    void control_changed(bool, bool) override { check(); }
    void star_map_changed() override {}
    void mining_or_starports_changed() override {}
    void model_cleared() override { seen_ = false; }

  private:
    void check();

    game_model& model_;
    spoken_scanner* scanner_;
    std::function<void(const std::string&)> announce_;
    game_thresholds_settings settings_;
    bool seen_ = false;
    game_picture last_;
};
