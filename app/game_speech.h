// What the game half shows, spoken: where the ship (or the crew member walking a starport) is and
// who the player controls, each when it changes, and on the player's request the whole status bar
// or the action buttons. It listens to the game model's updates, beside the windows.
#pragma once

#include <functional>
#include <string>

#include "game/game_model_listener.h"

class game_model;
class speech_policy;

// The place as the status bar's lines name it, without what changes on every move (coordinates in
// interstellar space, fuel, positions on a surface): a change of it is worth speaking.
std::string spoken_place(const game_model& model);
// "Ship: <name>" or "Crew Member: <name>" for what the player controls; empty for neither.
std::string spoken_control(const game_model& model);
// Every status line in reading order, or a sentence saying nothing is controlled.
std::string spoken_status_lines(const game_model& model);
// "Actions: " and the labels of the action buttons, or a sentence saying there are none.
std::string spoken_action_buttons(const game_model& model, bool use_scanners);

class game_speech : public game_model_listener {
  public:
    game_speech(const game_model& model, speech_policy& speech);

    // Whether the main tab lists scanners instead of navigation (its buttons differ); unset: navigation.
    void set_scanner_mode(std::function<bool()> use_scanners) { use_scanners_ = std::move(use_scanners); }
    // The lines shown under the game's (the scripts' status lines), read after them; empty: none.
    void set_extra_status(std::function<std::string()> extra) { extra_status_ = std::move(extra); }

    // What Ctrl+Shift+L says: the game's status lines, then the extra ones.
    std::string status_words() const;

    // The keys' requests: spoken at once, silencing what was being spoken.
    void speak_status_lines();
    void speak_action_buttons();

    // game_model_listener
    void ships_changed() override { notice_changes(); }
    void ship_moved() override { notice_changes(); }
    void crew_changed() override { notice_changes(); }
    void control_changed(bool, bool) override { notice_changes(); }
    void star_map_changed() override {}
    void mining_or_starports_changed() override { notice_changes(); }
    void model_cleared() override;

  private:
    void notice_changes();

    const game_model& model_;
    speech_policy& speech_;
    std::function<bool()> use_scanners_;
    std::function<std::string()> extra_status_;
    std::string spoken_control_;
    std::string spoken_place_;
};
