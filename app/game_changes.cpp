/*
 * Takes game_picture snapshots from the model and the scanner and turns the differences between
 * two of them into one sentence. take_game_picture records control, place, names, crew, and the
 * position and fuel of the controlled ship, or of the ship the controlled crew member is aboard.
 * game_change_summary keeps its last picture between presses of the key. game_thresholds keeps its
 * own picture, compares it on each model update, and starts again from the current picture after a
 * clear, a change of control, or while switched off.
 */
#include "app/game_changes.h"

#include <cmath>
#include <vector>

#include "app/game_speech.h"
#include "displays/spoken_scanner.h"
#include "displays/spoken_scanner_words.h"
#include "game/game_model.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // The separator goes only between parts; describe_game_changes never passes an empty list.
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// "Ship: Kestrel" as "Ship Kestrel", inside a sentence.
std::string without_colon(std::string text) {
    // Only the first ": " loses its colon: "Crew Member: Vex Lee" becomes "Crew Member Vex Lee".
    if (size_t at = text.find(": "); at != std::string::npos)
        text.erase(at, 1);
    return text;
}

std::string ship_name(const game_picture& picture, int32_t id) {
    auto it = picture.ship_names.find(id);
    // An id missing from the player's ships reads as, for id 17, "ship 17".
    return it != picture.ship_names.end() ? it->second : "ship " + std::to_string(id);
}

bool same_space(const game_picture& a, const game_picture& b) {
    // Positions are comparable only for the same controlled thing, with a ship in both pictures
    // (fuel -1 means none). Both must be interstellar in one universe, or both in the same
    // non-empty system.
    if (a.control != b.control || a.fuel < 0 || b.fuel < 0 || a.interstellar != b.interstellar)
        return false;
    return a.interstellar ? a.universe == b.universe : !a.system.empty() && a.system == b.system;
}

std::string movement(const game_picture& before, const game_picture& after) {
    if (!same_space(before, after))
        return {};
    // Example: dx 3, dy 4 gives a distance of 5, which is turned into words in the units of the
    // space.
    const double dx = after.x - before.x, dy = after.y - before.y, distance = std::hypot(dx, dy);
    const std::string how_far =
        after.interstellar ? interstellar_distance_words(distance) : system_distance_words(distance);
    // A distance the words function gives as "here", or a non-finite one, adds no part.
    if (how_far == "here" || !std::isfinite(distance))
        return {};
    return "moved " + how_far + " " + compass_bearing_words(dx, dy);
}

void add_crew_changes(std::vector<std::string>& parts, const game_picture& before,
                      const game_picture& after) {
    for (const auto& [id, now] : after.crew) {
        auto was = before.crew.find(id);
        // A new member is reported as joining only if the earlier picture had crew, so the first
        // picture after an empty one lists no one. Members who are gone are not reported.
        if (was == before.crew.end()) {
            if (!before.crew.empty())
                parts.push_back(now.first + " joined");
            continue;
        }
        if (was->second.second == now.second)
            continue;
        parts.push_back(now.first +
                        (now.second ? " now aboard " + ship_name(after, now.second) : " now on foot"));
    }
}

void add_ship_range_changes(std::vector<std::string>& parts, const game_picture& before,
                            const game_picture& after) {
    // Scanner ships are compared both ways: new ids are "in range", vanished ids are "out of
    // range".
    for (const auto& [id, name] : after.ships_in_range)
        if (!before.ships_in_range.count(id))
            parts.push_back(name + " in range");
    for (const auto& [id, name] : before.ships_in_range)
        if (!after.ships_in_range.count(id))
            parts.push_back(name + " out of range");
}

}  // namespace

game_picture take_game_picture(game_model& model, spoken_scanner* scanner) {
    game_picture picture;
    picture.control = spoken_control(model);
    picture.place = spoken_place(model);
    model.ships.for_each(
        [&](DisplayShip* ship) { picture.ship_names[ship->ship_id] = ship->display_name(); });
    model.crew.for_each([&](personnel_entry_base* member) {
        picture.crew[member->crewmember_id] = {member->display_name, member->aboard_ship_id};
    });
    // With no controlled ship, the ship the controlled crew member is aboard stands in. A member
    // on foot leaves ship null, so fuel stays -1.
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship)
        if (const personnel_entry_base* crew = model.crew.controlled_crew();
            crew && crew->aboard_ship_id != 0)
            ship = model.ships.find(crew->aboard_ship_id);
    if (ship) {
        picture.location_type = ship->location_type;
        // Integer division: 4299 becomes 42.
        picture.fuel = ship->fuel / 100;
        picture.universe = ship->universe;
        picture.interstellar = ship->location_type == SHIP_INTERSTELLAR;
        if (picture.interstellar) {
            picture.x = ship->interstellar_x;
            picture.y = ship->interstellar_y;
        } else if (body_location place;
                   place.parse(ship->system_center_locator.c_str()) && !place.is_uninitialized) {
            // Every orbit path index is set to -1 before the text is taken, so the stored text
            // carries the system part that same_space compares. If parsing fails, system stays
            // empty and same_space returns false.
            for (int8_t& index : place.orbit_path) index = -1;
            picture.system = place.text();
            picture.x = ship->insystem_x;
            picture.y = ship->insystem_y;
        }
    }
    // Names come from ship_names, so that map must already be filled, as it is above.
    if (scanner)
        for (const scanner_entry& entry : scanner->entries())
            if (entry.kind == scanner_kind::ship)
                picture.ships_in_range[entry.ship_id] = ship_name(picture, entry.ship_id);
    return picture;
}

std::string describe_game_changes(const game_picture& before, const game_picture& after) {
    std::vector<std::string> parts;
    if (after.control != before.control)
        parts.push_back(after.control.empty() ? "nothing under your control"
                                              : "now controlling " + without_colon(after.control));
    if (after.place != before.place && !after.place.empty())
        parts.push_back("now " + after.place);
    if (std::string moved = movement(before, after); !moved.empty())
        parts.push_back(moved);
    // Fuel is compared only under the same control, so switching ships is not reported as a fuel
    // change. Example: "fuel 42 to 37".
    if (before.fuel >= 0 && after.fuel >= 0 && before.fuel != after.fuel && before.control == after.control)
        parts.push_back("fuel " + std::to_string(before.fuel) + " to " + std::to_string(after.fuel));
    add_crew_changes(parts, before, after);
    add_ship_range_changes(parts, before, after);
    return parts.empty() ? "Nothing changed" : joined(parts);
}

// The first call compares against a default picture: empty control and fuel -1.
std::string game_change_summary::what_changed() {
    game_picture now = take_game_picture(model_, scanner_);
    std::string sentence = describe_game_changes(last_, now);
    last_ = std::move(now);
    return sentence;
}

void game_thresholds::check() {
    game_picture now = take_game_picture(model_, scanner_);
    // The picture is still replaced while switched off, so switching back on does not announce old
    // crossings. A change of control also starts afresh, so the other ship's fuel is not taken as
    // a fall.
    if (!seen_ || !settings_.enabled || now.control != last_.control) {
        seen_ = true;
        last_ = std::move(now);
        return;
    }
    // Only a crossing is announced. With a level of 20, a fall from 21 to 19 says "Fuel low: 19";
    // a fall from 19 to 18 says nothing. A fuel of -1 (no ship) never counts.
    if (last_.fuel >= settings_.fuel_below && now.fuel >= 0 && now.fuel < settings_.fuel_below)
        announce_("Fuel low: " + std::to_string(now.fuel));
    const bool arrived_in_orbit =
        now.location_type == SHIP_CLOSE_ORBIT && last_.location_type == SHIP_INSYSTEM;
    const bool arrived_in_system =
        now.location_type == SHIP_INSYSTEM && last_.location_type == SHIP_INTERSTELLAR;
    if (arrived_in_orbit || arrived_in_system)
        announce_("Arrived: " + now.place);
    for (const auto& [id, name] : now.ships_in_range)
        if (!last_.ships_in_range.count(id) && now.place == last_.place)
            announce_(name + " in range");
    last_ = std::move(now);
}
