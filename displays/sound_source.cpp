/*
 * Places a named sound in the scanner's view. cause_of_sound classifies the name by keywords.
 * source_of_sound then picks the scanner entry the sound comes from, which is the nearest
 * starport, the orbited body, the scanner's current entry or the nearest star, and returns its
 * bearing, its distance and a near-distance scale. The observing ship is the controlled ship, or
 * else the ship the controlled crew member is aboard.
 */
#include "displays/sound_source.h"

#include "displays/spoken_scanner_words.h"
#include "game/body_location.h"
#include "game/game_model.h"

namespace {

// In-system, the near distance is a tenth of this.
constexpr double metres_per_au = 1.495978707e11;
// Without a heading the clock turns with north: heading 90 in the server's angles.
constexpr int north_heading = 90;

// Words in a sound's name and what they mean; the first that the name's last part holds wins
// ("undock" before "dock" makes no difference, both are the starport's).
const struct {
    // Searched front to back by substring: "landing" holds "land", so it counts as destination,
    // and a name holding both "dock" and "scan" counts as starport.
    const char* word;
    sound_cause cause;
} cause_words[] = {
    {"dock", sound_cause::starport},       {"starport", sound_cause::starport},
    {"scan", sound_cause::scanned},        {"arrive", sound_cause::destination},
    {"arrival", sound_cause::destination}, {"land", sound_cause::destination},
};

bool orbiting(int location_type) {
    // In-system and interstellar ships do not count as orbiting anything.
    return location_type == SHIP_CLOSE_ORBIT || location_type == SHIP_DOCKED ||
           location_type == SHIP_LANDED || location_type == SHIP_MINING;
}

// The body the controlled ship orbits (or sits on), in the list; null when it orbits nothing listed.
const scanner_entry* orbited_entry(const std::vector<scanner_entry>& entries, const DisplayShip* ship) {
    body_location orbited;
    // Null when there is no ship, when the ship is not orbiting, or when the locator fails to
    // parse or parses uninitialized.
    if (ship == nullptr || !orbiting(ship->location_type) ||
        !orbited.parse(ship->system_center_locator.c_str()) || orbited.is_uninitialized)
        return nullptr;
    for (const scanner_entry& entry : entries)
        if ((entry.kind == scanner_kind::planet || entry.kind == scanner_kind::moon ||
             entry.kind == scanner_kind::star) &&
            entry.place == orbited)
            return &entry;
    return nullptr;
}

const scanner_entry* nearest_of(const std::vector<scanner_entry>& entries, scanner_kind kind) {
    for (const scanner_entry& entry : entries)  // nearest first
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

// The ship the list is seen from, when it is a ship.
const DisplayShip* observing_ship(const game_model& model) {
    if (const DisplayShip* ship = model.ships.controlled_ship())
        return ship;
    const personnel_entry_base* crew = model.crew.controlled_crew();
    // An aboard id of zero means the crew member is on no ship.
    return crew != nullptr && crew->aboard_ship_id != 0 ? model.ships.find(crew->aboard_ship_id) : nullptr;
}

}  // namespace

sound_cause cause_of_sound(std::string_view name) {
    // Keeps the text up to the first whitespace, then the part after the last '/'. Example:
    // "sounds/undock.wav 2" becomes "undock.wav", which holds "dock", so it counts as starport.
    name = name.substr(0, name.find_first_of(" \t\n"));
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos)
        name = name.substr(slash + 1);
    for (const auto& entry : cause_words)
        if (name.find(entry.word) != std::string_view::npos)
            return entry.cause;
    return sound_cause::unplaced;
}

double scanner_near_distance(const scanner_observer& observer) {
    // Interstellar gives 1.0, and anywhere else 0.1 AU in metres.
    return observer.where == scanner_observer::space::interstellar ? 1.0 : 0.1 * metres_per_au;
}

double scanner_entry_bearing(const scanner_entry& entry, const scanner_observer& observer) {
    // Without a heading, bearings are taken against heading 90.
    return relative_bearing(entry.dx, entry.dy, observer.has_heading ? observer.heading : north_heading);
}

sound_source source_of_sound(std::string_view name, spoken_scanner& scanner) {
    const sound_cause cause = cause_of_sound(name);
    if (cause == sound_cause::unplaced)
        return {};
    const std::vector<scanner_entry>& entries = scanner.entries();
    const scanner_observer& seen = scanner.observer();
    // With no entries, or an observer nowhere, the sound stays default-constructed like an
    // unplaced one.
    if (entries.empty() || seen.where == scanner_observer::space::nowhere)
        return {};
    const DisplayShip* ship = observing_ship(scanner.model());
    const scanner_entry* source = nullptr;
    switch (cause) {
        case sound_cause::starport:
            source = nearest_of(entries, scanner_kind::starport);
            break;
        case sound_cause::scanned:
            source = orbited_entry(entries, ship);
            // A scanned sound comes from the orbited body, or else, in a system, from the
            // scanner's current entry when that index is in range.
            if (source == nullptr && seen.where == scanner_observer::space::system &&
                scanner.place() < entries.size())
                source = &entries[scanner.place()];
            break;
        case sound_cause::destination:
            source = orbited_entry(entries, ship);
            // A destination sound comes from the orbited body, or else, in a system, from the
            // nearest star.
            if (source == nullptr && seen.where == scanner_observer::space::system)
                source = nearest_of(entries, scanner_kind::star);
            break;
        case sound_cause::unplaced:
            break;
    }
    if (source == nullptr)
        return {};
    // In order: true, the bearing from the observer, the entry's distance and the near distance
    // for this space.
    return {true, scanner_entry_bearing(*source, seen), source->distance, scanner_near_distance(seen)};
}
