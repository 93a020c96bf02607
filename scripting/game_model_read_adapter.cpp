/*
 * Copies parts of the live game_model into the plain view structs scripts read, and relays model
 * notices to the next listener before turning them into script events. ship_view and crew_view do
 * the copying; each adapter method reads the controlled id once so every view can mark whether it
 * is the controlled one. scripting_model_listener keeps the last place text from place_of and
 * fires location_changed only when it changes to a non-empty value; every notice except the star
 * map and mining ones ends with core_.model_changed().
 */
#include "scripting/game_model_read_adapter.h"

#include <algorithm>

#include "scripting/scripting_core.h"

namespace {

script_ship_view ship_view(const DisplayShip& ship, int32_t controlled_id) {
    script_ship_view view;
    view.id = ship.ship_id;
    view.name = ship.display_name();
    view.controlled = ship.ship_id == controlled_id;
    view.location_type = ship.location_type;
    view.location_name = ship_location_name(ship.location_type);
    view.system_location = ship.system_center_locator;
    view.universe = ship.universe;
    view.interstellar_x = ship.interstellar_x;
    view.interstellar_y = ship.interstellar_y;
    view.insystem_x = ship.insystem_x;
    view.insystem_y = ship.insystem_y;
    view.heading = ship.heading;
    // The model holds hundredths: 1250 becomes 12.5.
    view.fuel = ship.fuel / 100.0;
    return view;
}

script_crew_view crew_view(const personnel_entry_base& member, int32_t controlled_id) {
    script_crew_view view;
    view.id = member.crewmember_id;
    view.name = member.display_name;
    view.controlled = member.crewmember_id == controlled_id;
    view.home_ship_id = member.home_ship_id;
    view.aboard_ship_id = member.aboard_ship_id;
    view.location = member.location.text();
    view.location_name = member.location.display_text();
    view.room = member.room;
    return view;
}

// Where the controlled ship (else crew member) is, as text: its kind of place and system.
std::string place_of(game_model& model) {
    if (const DisplayShip* ship = model.ships.controlled_ship())
        return std::to_string(ship->location_type) + " " + ship->system_center_locator;
    if (const personnel_entry_base* member = model.crew.controlled_crew())
        return "crew " + member->location.text();
    return "";
}

}  // namespace

std::optional<script_ship_view> game_model_read_adapter::controlled_ship() {
    const DisplayShip* ship = model_.ships.controlled_ship();
    if (!ship)
        return std::nullopt;
    return ship_view(*ship, model_.ships.controlled_ship_id());
}

std::optional<script_crew_view> game_model_read_adapter::controlled_crew() {
    const personnel_entry_base* member = model_.crew.controlled_crew();
    if (!member)
        return std::nullopt;
    return crew_view(*member, model_.crew.controlled_crew_id());
}

std::vector<script_ship_view> game_model_read_adapter::ships() {
    std::vector<script_ship_view> out;
    const int32_t controlled = model_.ships.controlled_ship_id();
    model_.ships.for_each([&](DisplayShip* ship) { out.push_back(ship_view(*ship, controlled)); });
    return out;
}

std::vector<script_crew_view> game_model_read_adapter::crew() {
    std::vector<script_crew_view> out;
    const int32_t controlled = model_.crew.controlled_crew_id();
    model_.crew.for_each(
        [&](personnel_entry_base* member) { out.push_back(crew_view(*member, controlled)); });
    return out;
}

std::vector<script_body_view> game_model_read_adapter::current_system_bodies() {
    body_location system;
    bool known = false;
    // The ship's system locator is tried first; an empty or unparsable one falls back to the
    // controlled crew member's location.
    if (const DisplayShip* ship = model_.ships.controlled_ship())
        known = !ship->system_center_locator.empty() && system.parse(ship->system_center_locator.c_str());
    if (!known)
        if (const personnel_entry_base* member = model_.crew.controlled_crew()) {
            system = member->location;
            known = !system.is_uninitialized;
        }
    std::vector<script_body_view> out;
    if (!known)
        return out;
    model_.bodies.for_each([&](const char* key, Body* body) {
        // Bodies with no location, or in another system, are skipped.
        if (body->location.is_uninitialized || !body->location.same_system(system))
            return;
        script_body_view view;
        view.location = key;
        view.kind = body->body_kind == BODY_KIND_STAR     ? "star"
                    : body->body_kind == BODY_KIND_PLANET ? "planet"
                                                          : "other";
        view.star_type = body->star_type;
        view.x = body->pos_x;
        view.y = body->pos_y;
        view.orbit_radius = body->orbit_radius;
        view.mass = body->mass;
        view.radius = body->radius;
        view.temperature = body->temperature;
        out.push_back(std::move(view));
    });
    // Sorted by location text, so scripts see one order whatever order for_each walks the bodies
    // in.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.location < b.location; });
    return out;
}

std::optional<uint32_t> game_model_read_adapter::star_map_cell(int32_t x, int32_t y, int32_t universe) {
    // Sectors are 16 by 16 cells keyed by their corner; clearing the low four bits rounds down
    // even for negatives. x = 37, y = -3 give x0 = 32, y0 = -16 and the index 5 * 16 + 13 = 93.
    const int32_t x0 = x & ~15, y0 = y & ~15;
    const star_map_sector* sector = model_.sectors.find_sector(x0, y0, universe);
    if (!sector)
        return std::nullopt;
    return sector->cells[(x - x0) * 16 + (y - y0)];
}

void scripting_model_listener::check_location() {
    const std::string place = place_of(model_);
    // An unchanged place fires nothing, so repeated ship notices in one spot do not repeat the
    // event.
    if (place == last_location_)
        return;
    last_location_ = place;
    // Losing control stores "" without firing, so regaining control later fires again even at the
    // same place.
    if (!place.empty())
        core_.fire_event("location_changed");
}

void scripting_model_listener::ships_changed() {
    // The shell's listener hears of the change before scripts react to it.
    if (next_)
        next_->ships_changed();
    check_location();
    core_.model_changed();
}

void scripting_model_listener::ship_moved() {
    if (next_)
        next_->ship_moved();
    // Fired on every move and before the place check, so a move into another system gives
    // ship_position, then location_changed.
    core_.fire_event("ship_position");
    check_location();
    core_.model_changed();
}

void scripting_model_listener::crew_changed() {
    if (next_)
        next_->crew_changed();
    check_location();
    core_.model_changed();
}

void scripting_model_listener::control_changed(bool ship_changed, bool crew_changed) {
    if (next_)
        next_->control_changed(ship_changed, crew_changed);
    if (ship_changed || crew_changed)
        core_.fire_event("control_changed");
    check_location();
    core_.model_changed();
}

// Passed on only: no script event and no model_changed.
void scripting_model_listener::star_map_changed() {
    if (next_)
        next_->star_map_changed();
}

void scripting_model_listener::mining_or_starports_changed() {
    if (next_)
        next_->mining_or_starports_changed();
}

void scripting_model_listener::model_cleared() {
    if (next_)
        next_->model_cleared();
    // Cleared so the first place after the model refills fires location_changed again.
    last_location_.clear();
    core_.model_changed();
}
