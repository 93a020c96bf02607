/*
 * Builds and walks the spoken scanner's list. refresh asks scanner_observer_of where the list is
 * seen from and clears the list. It fills the list through add_system_entries or
 * add_interstellar_entries, where each entry passes add_entry, which turns its position into an
 * offset from the observer and drops non-finite distances. It then sorts with nearer and puts the
 * place back on the same thing. The key methods call entries() before reading place_, and
 * entries() may rebuild the list. Enter turns the entry under the place into a course or dock
 * command sent through port_, after a refusal check that answers with a sentence instead.
 */
#include "displays/spoken_scanner.h"

#include <algorithm>
#include <cmath>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/course_packets.h"
#include "displays/scanner_tab_state.h"
#include "displays/spoken_scanner_words.h"
#include "displays/star_map_cells.h"
#include "displays/star_map_words.h"
#include "game/game_model.h"
#include "game/star_colors.h"

namespace {

// The location types this file treats as inside a system: for these a ship's system comes from
// system_center_locator and its position from insystem_x and insystem_y. SHIP_INTERSTELLAR and any
// other value give false.
bool in_system(int location_type) {
    return location_type == SHIP_INSYSTEM || location_type == SHIP_CLOSE_ORBIT ||
           location_type == SHIP_DOCKED || location_type == SHIP_LANDED || location_type == SHIP_MINING;
}

// Sets every level of the orbit path to -1 and keeps the rest of the location, so the result names
// the system itself. observer_.system is kept in this form, and body locations are tested against
// it with same_system.
body_location system_centre(const body_location& place) {
    body_location centre = place;
    for (int8_t& index : centre.orbit_path) index = -1;
    return centre;
}

// Ties in distance keep one order whatever the model's iteration order: by kind, then identity.
bool nearer(const scanner_entry& a, const scanner_entry& b) {
    // Distance comes first, so the list reads nearest first; the later keys only decide between
    // entries at exactly the same distance. A starport takes its body's position, so it ties with
    // that body, and the body, earlier in scanner_kind, is read first.
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.ship_id != b.ship_id)
        return a.ship_id < b.ship_id;
    if (a.cell_x != b.cell_x)
        return a.cell_x < b.cell_x;
    if (a.cell_y != b.cell_y)
        return a.cell_y < b.cell_y;
    // The last key compares the orbit paths element by element over the full BODY_ORBIT_DEPTH, so
    // two moons at one distance go by their orbit indices.
    return std::lexicographical_compare(a.place.orbit_path, a.place.orbit_path + BODY_ORBIT_DEPTH,
                                        b.place.orbit_path, b.place.orbit_path + BODY_ORBIT_DEPTH);
}

// Only an ASCII lower-case first letter is raised, so "planet 3" becomes "Planet 3"; an empty
// string or one starting with anything else comes back unchanged.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

// "in system travel" for "In System Travel": the model's location names inside a sentence.
std::string lower_case(const char* text) {
    std::string out = text;
    // Only ASCII capitals are changed; every other byte is copied as it is.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Rounds to the nearest whole kelvin: 288.6 gives "289 K".
std::string kelvin(double temperature) {
    return std::to_string(std::lround(temperature)) + " K";
}

// Returned when there is no controlled ship and no controlled crew member standing outside a ship.
const char* const refusal_no_ship = "No ship under your control: take one with the buttons on the left";

// Empty when the controlled ship can take a course inside its system.
std::string insystem_course_refusal(const game_model& model) {
    const DisplayShip* ship = model.ships.controlled_ship();
    // Without a controlled ship, a crew member on foot (aboard_ship_id 0) is told to board first.
    // A crew member aboard a ship that is not controlled, or no crew at all, gets the no-ship
    // refusal.
    if (!ship) {
        const personnel_entry_base* crew = model.crew.controlled_crew();
        if (crew && crew->aboard_ship_id == 0)
            return "On foot: type return to board a docked ship first";
        return refusal_no_ship;
    }
    // Only in-system flight and close orbit can take a course. Docked, landed and mining name the
    // command that leaves that state, and every other location type, interstellar included, falls
    // to the default.
    switch (ship->location_type) {
        case SHIP_INSYSTEM:
        case SHIP_CLOSE_ORBIT:
            return {};
        case SHIP_DOCKED:
            return "Docked: type undock first";
        case SHIP_LANDED:
        case SHIP_MINING:
            return "On a planet: type launch first";
        default:
            return "Between the stars: fly into a system first";
    }
}

}  // namespace

// Identity by kind, ignoring position and distance: ships by id, map cells by coordinates and
// universe, and bodies and starports by their whole body_location. This lets refresh find the held
// entry again after everything moved.
bool scanner_entry::same_thing(const scanner_entry& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
        case scanner_kind::ship:
            return ship_id == other.ship_id;
        case scanner_kind::star_cell:
        case scanner_kind::flux:
            return cell_x == other.cell_x && cell_y == other.cell_y && universe == other.universe;
        default:
            return place == other.place;
    }
}

// The controlled ship comes first. Failing that, a controlled crew member aboard a ship is seen
// from that ship, and one on foot is seen from their location's system, at the position of the
// body cached under their location text, with no heading. Anything else leaves the default,
// nowhere.
scanner_observer scanner_observer_of(const game_model& model) {
    scanner_observer seen;
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship) {
        const personnel_entry_base* crew = model.crew.controlled_crew();
        if (crew && crew->aboard_ship_id != 0)
            ship = model.ships.find(crew->aboard_ship_id);
        else if (crew && !crew->location.is_uninitialized) {
            seen.where = scanner_observer::space::system;
            seen.system = system_centre(crew->location);
            seen.universe = crew->location.universe;
            // If no cached body matches the crew member's location, x and y stay 0, so distances
            // are measured from the point (0, 0).
            if (const Body* port = model.bodies.find(crew->location.text().c_str())) {
                seen.x = port->pos_x;
                seen.y = port->pos_y;
            }
            return seen;
        }
    }
    // A crew member aboard a ship the ship list does not hold also ends here, seen from nowhere.
    if (!ship)
        return seen;
    // Any ship, whether controlled or carrying the controlled crew member, gives a heading, so
    // bearings are read on the clock face.
    seen.has_heading = true;
    seen.heading = ship->heading;
    seen.universe = ship->universe;
    if (ship->location_type == SHIP_INTERSTELLAR) {
        // Non-finite interstellar coordinates leave the observer nowhere, so the list stays empty
        // rather than being built around NaN.
        if (!std::isfinite(ship->interstellar_x) || !std::isfinite(ship->interstellar_y))
            return seen;
        seen.where = scanner_observer::space::interstellar;
        seen.x = ship->interstellar_x;
        seen.y = ship->interstellar_y;
        return seen;
    }
    body_location place;
    // A ship outside a system, or whose centre locator does not parse or parses as uninitialised,
    // leaves the observer nowhere.
    if (!in_system(ship->location_type) || !place.parse(ship->system_center_locator.c_str()) ||
        place.is_uninitialized)
        return seen;
    seen.where = scanner_observer::space::system;
    seen.system = system_centre(place);
    seen.universe = place.universe;
    seen.x = ship->insystem_x;
    seen.y = ship->insystem_y;
    return seen;
}

// The list is built at once, so observer_ and entries_ are filled before the first key is pressed.
spoken_scanner::spoken_scanner(game_model& model, game_server_port* port) : model_(model), port_(port) {
    refresh();
}

// dx and dy arrive as absolute positions in the observer's frame and leave as offsets from the
// observer. A body at (3000, 4000) seen from (0, 0) gets distance 5000. An entry whose distance is
// infinite or NaN is dropped, so every listed distance is finite.
void spoken_scanner::add_entry(scanner_entry entry) {
    entry.dx -= observer_.x;
    entry.dy -= observer_.y;
    entry.distance = std::hypot(entry.dx, entry.dy);
    if (!std::isfinite(entry.distance))
        return;
    entries_.push_back(entry);
}

// Lists the observer's system: its bodies, its starports and the other ships there, each tested
// with same_system against the centre kept in observer_.system.
void spoken_scanner::add_system_entries() {
    const body_location& system = observer_.system;
    model_.bodies.for_each([&](const char*, Body* body) {
        if (body->location.is_uninitialized || !body->location.same_system(system))
            return;
        scanner_entry entry;
        const int depth = body->location.depth();
        // Only a star body at depth 0 is a star; any other body at depth 0 or 1 is a planet, and
        // deeper ones are moons.
        entry.kind = body->body_kind == BODY_KIND_STAR && depth == 0 ? scanner_kind::star
                     : depth <= 1                                    ? scanner_kind::planet
                                                                     : scanner_kind::moon;
        entry.place = body->location;
        entry.body = body;
        entry.dx = body->pos_x;
        entry.dy = body->pos_y;
        add_entry(entry);
    });
    model_.starports.for_each([&](const qvclient_rpc::starport_data& starport) {
        scanner_entry entry;
        entry.kind = scanner_kind::starport;
        // A starport whose location does not parse, or lies in another system, is skipped.
        if (!entry.place.parse(starport.starport_location().c_str()) || !entry.place.same_system(system))
            return;
        entry.body = model_.bodies.find(starport.starport_location().c_str());
        // A starport with no cached body keeps dx and dy at 0, so it is measured as if it stood at
        // the point (0, 0).
        if (entry.body) {
            entry.dx = entry.body->pos_x;
            entry.dy = entry.body->pos_y;
        }
        add_entry(entry);
    });
    // The controlled ship is left out so the observer does not list itself. Other ships are placed
    // by the same fields scanner_observer_of reads for the observer.
    const int32_t own = model_.ships.controlled_ship_id();
    model_.ships.for_each([&](DisplayShip* ship) {
        body_location place;
        if (ship->ship_id == own || !in_system(ship->location_type) ||
            !place.parse(ship->system_center_locator.c_str()) || !place.same_system(system))
            return;
        scanner_entry entry;
        entry.kind = scanner_kind::ship;
        entry.ship_id = ship->ship_id;
        entry.dx = ship->insystem_x;
        entry.dy = ship->insystem_y;
        add_entry(entry);
    });
}

void spoken_scanner::add_interstellar_entries() {
    // Scans the square of cells within interstellar_reach of the observer's cell: with reach 10
    // that is 21 by 21, 441 cells. The observer's cell is found with floor, so a ship at (-0.5,
    // 3.2) is in cell (-1, 3).
    const int64_t cx = int64_t(std::floor(observer_.x)), cy = int64_t(std::floor(observer_.y));
    const int32_t universe = observer_.universe;
    for (int64_t y = cy - interstellar_reach; y <= cy + interstellar_reach; ++y) {
        for (int64_t x = cx - interstellar_reach; x <= cx + interstellar_reach; ++x) {
            // Cell coordinates are int32_t, so neighbours beyond that range are skipped rather
            // than wrapped; the loop counts in int64_t so this check can be made.
            if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
                continue;
            const uint32_t word = model_.sectors.get_sector_cell(int32_t(x), int32_t(y), universe);
            // Cells never scanned (scan state 0) are not listed. Of the scanned cells, only stars
            // and cells whose content is content_flux_end are kept.
            if (star_map_cell::scan_state(word) == 0)
                continue;
            const bool star = star_map_cell::is_star(word);
            if (!star && star_map_cell::content(word) != star_map_cell::content_flux_end)
                continue;
            scanner_entry entry;
            entry.kind = star ? scanner_kind::star_cell : scanner_kind::flux;
            entry.cell_x = int32_t(x);
            entry.cell_y = int32_t(y);
            entry.universe = universe;
            // A cell is measured to its centre, half a light-year in from its corner, which is
            // also the point activate sets a course to.
            entry.dx = double(x) + 0.5;
            entry.dy = double(y) + 0.5;
            add_entry(entry);
        }
    }
    const int32_t own = model_.ships.controlled_ship_id();
    model_.ships.for_each([&](DisplayShip* ship) {
        // Only ships between the stars in the observer's universe are listed, and the controlled
        // ship is left out.
        if (ship->ship_id == own || ship->location_type != SHIP_INTERSTELLAR || ship->universe != universe)
            return;
        scanner_entry entry;
        entry.kind = scanner_kind::ship;
        entry.ship_id = ship->ship_id;
        entry.dx = ship->interstellar_x;
        entry.dy = ship->interstellar_y;
        add_entry(entry);
    });
}

void spoken_scanner::refresh() {
    // The entry under the place is copied before the list is cleared, because the old index means
    // nothing in the new order.
    scanner_entry held;
    const bool had_place = place_ < entries_.size();
    if (had_place)
        held = entries_[place_];
    observer_ = scanner_observer_of(model_);
    entries_.clear();
    // The body cache's revision and count are recorded here so entries() can tell later whether
    // the cache changed without any listener call.
    bodies_revision_ = model_.bodies.revision();
    bodies_count_ = model_.bodies.count();
    if (observer_.where == scanner_observer::space::system)
        add_system_entries();
    else if (observer_.where == scanner_observer::space::interstellar)
        add_interstellar_entries();
    // The list is sorted before the held entry is looked up, so place_ indexes the final order.
    std::sort(entries_.begin(), entries_.end(), nearer);
    // The first entry that is the same thing as the held one takes the place.
    if (had_place)
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].same_thing(held)) {
                place_ = i;
                return;
            }
    // If nothing matched, place_ keeps its old index, clamped to the last entry, or 0 for an empty
    // list. Place 7 in a list now of 5 entries becomes 4.
    if (place_ >= entries_.size())
        place_ = entries_.empty() ? 0 : entries_.size() - 1;
}

const std::vector<scanner_entry>& spoken_scanner::entries() {
    // Revision or count differing from the values recorded in refresh triggers a rebuild. Every
    // key method below calls this before it reads place_ and checks for an empty list.
    if (model_.bodies.revision() != bodies_revision_ || model_.bodies.count() != bodies_count_)
        refresh();
    return entries_;
}

// Builds the name from the orbit path. Depth 0 is "star", and depth 1 is "planet N", N being the
// last orbit index. Deeper places recurse through the parent, so path 3, 1 gives "moon 1 of planet
// 3".
std::string spoken_scanner::body_name(const body_location& place) const {
    const int depth = place.depth();
    if (depth == 0)
        return "star";
    const std::string number = std::to_string(place.orbit_path[depth - 1]);
    if (depth == 1)
        return "planet " + number;
    body_location parent;
    place.parent_location(&parent);
    return "moon " + number + " of " + body_name(parent);
}

// Empty when the model holds no starport at that place; entry_details then leaves the starport
// out.
std::string spoken_scanner::starport_name(const body_location& place) const {
    const qvclient_rpc::starport_data* starport = model_.starports.find(place);
    return starport ? starport->printable_name() : std::string();
}

// The unit follows the observer: light-years between the stars, metres in a system. When the
// distance words are "here" the bearing is dropped. Otherwise a ship's observer gets the clock
// face and someone on foot gets the compass.
std::string spoken_scanner::distance_and_bearing(const scanner_entry& entry) const {
    const bool between_stars = observer_.where == scanner_observer::space::interstellar;
    const std::string distance =
        between_stars ? interstellar_distance_words(entry.distance) : system_distance_words(entry.distance);
    if (distance == "here")
        return "here";
    return distance + ", " +
           (observer_.has_heading ? clock_bearing_words(entry.dx, entry.dy, observer_.heading)
                                  : compass_bearing_words(entry.dx, entry.dy));
}

// Gives the short line for the list: kind and name, then class and temperature when the body is
// cached, then distance and bearing. A ship no longer in the model reads "Ship gone".
std::string spoken_scanner::entry_words(const scanner_entry& entry) {
    std::string words;
    switch (entry.kind) {
        case scanner_kind::star:
            words = "Star";
            if (entry.body)
                words += std::string(", class ") + star_class_letter(entry.body->star_type) + ", " +
                         kelvin(entry.body->temperature);
            break;
        case scanner_kind::planet:
        case scanner_kind::moon:
            words = capitalised(body_name(entry.place));
            if (entry.body)
                words += std::string(", ") + planet_class_words(entry.body->planet_class()) + ", " +
                         kelvin(entry.body->temperature);
            break;
        case scanner_kind::starport:
            words = "Starport " + starport_name(entry.place) + ", at " + body_name(entry.place);
            break;
        case scanner_kind::ship: {
            const DisplayShip* ship = model_.ships.find(entry.ship_id);
            words = std::string("Ship ") + (ship ? ship->display_name() : "gone");
            if (ship)
                words += ", " + lower_case(ship_location_name(ship->location_type));
            break;
        }
        case scanner_kind::star_cell:
        case scanner_kind::flux:
            words = capitalised(star_map_cell_contents(model_, entry.cell_x, entry.cell_y, entry.universe));
            break;
    }
    return words + ", " + distance_and_bearing(entry);
}

// Gives the fuller line for the details key, joined to distance and bearing by a semicolon. A body
// missing from the cache gives only its name. A missing ship returns "Ship gone" with no distance
// or bearing.
std::string spoken_scanner::entry_details(const scanner_entry& entry) {
    std::string words;
    switch (entry.kind) {
        case scanner_kind::star:
        case scanner_kind::planet:
        case scanner_kind::moon: {
            const Body* body = entry.body;
            words = capitalised(body_name(entry.place));
            if (!body)
                break;
            if (entry.kind == scanner_kind::star)
                words += std::string(", class ") + star_class_letter(body->star_type);
            else
                words += std::string(", ") + planet_class_words(body->planet_class());
            words += ", radius " + system_distance_words(body->radius);
            words += ", " + kelvin(body->temperature);
            if (entry.kind != scanner_kind::star) {
                words += " plus or minus " + kelvin(body->temperature_swing);
                // surface_pressure is divided by 1000 and rounded, so 101325 gives "101 kPa".
                words += ", pressure " + std::to_string(std::lround(body->surface_pressure / 1000)) + " kPa";
                if (body->orbit_radius > 0)
                    words += ", orbit " + system_distance_words(body->orbit_radius);
            }
            // A star's children are spoken as planets and a planet's or moon's as moons; one child
            // takes the singular.
            const int children = body->child_count();
            words += ", " + std::to_string(children) +
                     (entry.kind == scanner_kind::star ? (children == 1 ? " planet" : " planets")
                                                       : (children == 1 ? " moon" : " moons"));
            if (const std::string port = starport_name(entry.place); !port.empty())
                words += ", starport " + port;
            break;
        }
        case scanner_kind::starport: {
            const qvclient_rpc::starport_data* starport = model_.starports.find(entry.place);
            words = "Starport " + starport_name(entry.place) + " at " + body_name(entry.place);
            if (starport)
                words += ", " + std::to_string(starport->rooms_size()) +
                         (starport->rooms_size() == 1 ? " room" : " rooms");
            break;
        }
        case scanner_kind::ship: {
            const DisplayShip* ship = model_.ships.find(entry.ship_id);
            if (!ship)
                return "Ship gone";
            words = std::string("Ship ") + ship->display_name() + ", " +
                    lower_case(ship_location_name(ship->location_type)) + ", fuel " +
                    std::to_string(ship->fuel / 100);
            break;
        }
        case scanner_kind::star_cell:
        case scanner_kind::flux:
            words = star_map_cell_words(model_, entry.cell_x, entry.cell_y, entry.universe, {});
            break;
    }
    return words + "; " + distance_and_bearing(entry);
}

// The place counts from 0 and the spoken count from 1: place 0 of a five-entry list says "1 of 5".
// An empty list says whether the observer is nowhere or simply sees nothing.
std::string spoken_scanner::current() {
    const std::vector<scanner_entry>& list = entries();
    if (list.empty()) {
        if (observer_.where == scanner_observer::space::nowhere)
            return "Scanner empty: nothing under your control";
        return "Scanner empty: nothing known nearby";
    }
    return entry_words(list[place_]) + ", " + std::to_string(place_ + 1) + " of " +
           std::to_string(list.size());
}

std::string spoken_scanner::move(int step) {
    const std::vector<scanner_entry>& list = entries();
    if (!list.empty()) {
        // At either end the place stays where it is, and the entry is read again after "Top" or
        // "Bottom".
        if (step < 0 && place_ == 0)
            return "Top. " + current();
        if (step > 0 && place_ + 1 >= list.size())
            return "Bottom. " + current();
        // A step of any size moves one entry, in the direction of its sign.
        place_ = step < 0 ? place_ - 1 : place_ + 1;
    }
    return current();
}

std::string spoken_scanner::to_first() {
    // Called for its possible refresh before place_ is reset; current then reports an empty list
    // itself.
    entries();
    place_ = 0;
    return current();
}

std::string spoken_scanner::to_last() {
    const std::vector<scanner_entry>& list = entries();
    // An empty list keeps the place at 0, and current explains the empty list.
    place_ = list.empty() ? 0 : list.size() - 1;
    return current();
}

std::string spoken_scanner::details() {
    const std::vector<scanner_entry>& list = entries();
    // An empty list gives the same explanation as current.
    if (list.empty())
        return current();
    return entry_details(list[place_]);
}

std::string spoken_scanner::enter_body(const scanner_entry& entry) {
    // The refusal check runs first, so a course is only sent for a controlled ship in flight or
    // close orbit. An entry without a cached body, or a failed send, is reported as not connected.
    if (std::string refusal = insystem_course_refusal(model_); !refusal.empty())
        return refusal;
    if (!entry.body || !send_insystem_course(model_, port_, *entry.body))
        return "Not connected: no course set";
    return "Course set to " + body_name(entry.place);
}

std::string spoken_scanner::enter_starport(const scanner_entry& entry) {
    const DisplayShip* ship = model_.ships.controlled_ship();
    body_location orbited;
    // The ship's centre locator is compared with the starport's place. Already docked there says
    // so, and in close orbit there sends the dock command. Anything else, including having no
    // controlled ship, falls through to a course to the starport's body.
    const bool orbiting_it =
        ship && orbited.parse(ship->system_center_locator.c_str()) && orbited == entry.place;
    if (orbiting_it && ship->location_type == SHIP_DOCKED)
        return "Already docked at " + starport_name(entry.place);
    if (orbiting_it && ship->location_type == SHIP_CLOSE_ORBIT) {
        if (!send_game_command(port_, "dock", ""))
            return "Not connected: not docked";
        return "Docking at " + starport_name(entry.place);
    }
    return enter_body(entry);
}

std::string spoken_scanner::activate() {
    const std::vector<scanner_entry>& list = entries();
    if (list.empty())
        return current();
    const scanner_entry entry = list[place_];
    // Bodies and starports take the in-system paths. Ships and cells take the star map's refusal
    // check and an interstellar course.
    switch (entry.kind) {
        case scanner_kind::star:
        case scanner_kind::planet:
        case scanner_kind::moon:
            return enter_body(entry);
        case scanner_kind::starport:
            return enter_starport(entry);
        case scanner_kind::ship: {
            const DisplayShip* ship = model_.ships.find(entry.ship_id);
            if (!ship)
                return "Ship gone";
            // A ship can only be a course target between the stars, and the course goes to the
            // point where it is now.
            if (observer_.where != scanner_observer::space::interstellar)
                return "No course to a ship in a system: choose a body";
            if (std::string refusal = star_map_course_refusal(model_); !refusal.empty())
                return refusal;
            if (!send_interstellar_course(model_, port_, ship->interstellar_x, ship->interstellar_y))
                return "Not connected: no course set";
            return std::string("Course set to ship ") + ship->display_name();
        }
        case scanner_kind::star_cell:
        case scanner_kind::flux:
            if (std::string refusal = star_map_course_refusal(model_); !refusal.empty())
                return refusal;
            // A cell is aimed at its centre, the same point add_interstellar_entries measured it
            // to.
            if (!send_interstellar_course(model_, port_, entry.cell_x + 0.5, entry.cell_y + 0.5))
                return "Not connected: no course set";
            return "Course set to " + std::to_string(entry.cell_x) + ", " + std::to_string(entry.cell_y);
    }
    return {};
}

const scanner_entry* spoken_scanner::nearest_of(scanner_kind kind) {
    // The list is sorted nearest first, so the first entry of the kind is the nearest. The pointer
    // points into entries_ and is only good until the next refresh.
    for (const scanner_entry& entry : entries())
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

std::string spoken_scanner::nearest() {
    // Called first so observer_ is up to date. Between the stars no planet is sought and the star
    // is the nearest star cell. In a system only the planet kind is sought, so moons are left out.
    entries();
    if (observer_.where == scanner_observer::space::nowhere)
        return "Nothing under your control";
    const bool between_stars = observer_.where == scanner_observer::space::interstellar;
    const scanner_entry* planet = between_stars ? nullptr : nearest_of(scanner_kind::planet);
    const scanner_entry* star = nearest_of(between_stars ? scanner_kind::star_cell : scanner_kind::star);
    std::string words = "Nearest planet: ";
    words += planet ? entry_words(*planet) : between_stars ? "none between the stars" : "none known";
    words += ". Nearest star: ";
    words += star ? entry_words(*star) : "none known";
    return words;
}
