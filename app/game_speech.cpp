/*
 * Speaks the game half from the status bar's text. spoken_place and spoken_control are computed on
 * each model update, and game_speech speaks each through game_change only when it is non-empty and
 * differs from the last one. The status lines and action buttons are spoken through on_request
 * when a key asks. model_cleared forgets both last values, so the next non-empty ones are spoken
 * again.
 */
#include "app/game_speech.h"

#include <vector>

#include "displays/action_button_set.h"
#include "displays/status_bar_text.h"
#include "game/game_model.h"
#include "speech/speech_policy.h"

namespace {

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        // Empty parts are skipped, so a missing field leaves no doubled separator.
        if (part.empty())
            continue;
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// The status line shows how many of the centre's orbits lie inside the ship's as "[N]" after the
// system; read out, a bracketed number says nothing.
std::string spoken_location(const std::string& location) {
    // rfind fails first on an empty string, so back() is never called on one. Example: "Sol [3]"
    // becomes "Sol, orbit zone 3". "Sol []" and "Sol [3a]" are returned unchanged, since at least
    // one digit, and only digits, must lie between the brackets.
    const size_t open = location.rfind(" [");
    if (open == std::string::npos || location.back() != ']' || location.size() < open + 4 ||
        location.find_first_not_of("0123456789", open + 2) != location.size() - 1)
        return location;
    return location.substr(0, open) + ", orbit zone " + location.substr(open + 2, location.size() - open - 3);
}

// Uses the controlled ship's type, otherwise the type of the controlled crew member's home ship,
// otherwise -1.
int shown_location_type(const game_model& model) {
    if (const DisplayShip* ship = model.ships.controlled_ship())
        return ship->location_type;
    const personnel_entry_base* crew = model.crew.controlled_crew();
    const DisplayShip* home = crew ? model.ships.find(crew->home_ship_id) : nullptr;
    return home ? home->location_type : -1;
}

}  // namespace

std::string spoken_place(const game_model& model) {
    status_bar_text status = compute_status_bar_text(model);
    if (status.has_crew_line)
        return joined({status.state, status.detail, status.room}, ", ");
    if (!status.has_ship)
        return {};
    int type = shown_location_type(model);
    // The detail line is kept only in close orbit or docked. Interstellar space drops the location
    // line.
    bool at_starport = type == SHIP_CLOSE_ORBIT || type == SHIP_DOCKED;
    return joined({status.state, type == SHIP_INTERSTELLAR ? std::string() : spoken_location(status.location),
                   at_starport ? status.detail : std::string()},
                  ", ");
}

std::string spoken_control(const game_model& model) {
    const personnel_entry_base* crew = model.crew.controlled_crew();
    // A crew member on foot wins over a controlled ship.
    if (crew && crew->aboard_ship_id == 0)
        return "Crew Member: " + crew->display_name;
    if (const DisplayShip* ship = model.ships.controlled_ship())
        return std::string("Ship: ") + ship->display_name();
    return {};
}

std::string spoken_status_lines(const game_model& model) {
    status_bar_text status = compute_status_bar_text(model);
    if (!status.has_ship && !status.has_crew_line)
        return "No ship or crew member under your control.";
    // The crew member on foot first: she is whom the player moves.
    if (status.has_crew_line)
        return joined({status.crew, status.state, status.detail, status.room, status.location, status.ship},
                      ". ") +
               ".";
    return joined({status.ship, spoken_location(status.location), status.state, status.detail}, ". ") + ".";
}

std::string spoken_action_buttons(const game_model& model, bool use_scanners) {
    action_button_plan plan = plan_action_buttons(model, use_scanners);
    std::vector<std::string> labels;
    for (const planned_action_button& button : plan.buttons) labels.push_back(button.label);
    std::string list = joined(labels, ", ");
    return list.empty() ? "No action buttons." : "Actions: " + list + ".";
}

game_speech::game_speech(const game_model& model, speech_policy& speech) : model_(model), speech_(speech) {}

std::string game_speech::status_words() const {
    std::string words = spoken_status_lines(model_);
    // With no extra source set, or an empty result, nothing is added.
    const std::string extra = extra_status_ ? extra_status_() : std::string();
    if (!extra.empty())
        words += " " + extra + ".";
    return words;
}

void game_speech::speak_status_lines() {
    speech_.on_request(status_words());
}

void game_speech::speak_action_buttons() {
    // Unset use_scanners_ means navigation.
    speech_.on_request(spoken_action_buttons(model_, use_scanners_ && use_scanners_()));
}

void game_speech::notice_changes() {
    std::string control = spoken_control(model_);
    // The value is stored even when empty, so losing control and regaining the same ship speaks it
    // again.
    if (!control.empty() && control != spoken_control_)
        speech_.game_change(control);
    spoken_control_ = control;
    std::string place = spoken_place(model_);
    if (!place.empty() && place != spoken_place_)
        speech_.game_change(place);
    spoken_place_ = place;
}

void game_speech::model_cleared() {
    spoken_control_.clear();
    spoken_place_.clear();
}
