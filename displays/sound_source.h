#pragma once
// Where a soundpack sound comes from, for placing it between the speakers. The server's sound
// packets name a sound and nothing else, so the place is taken from what the model knows when the
// sound arrives: the sound's name says what it is about (docking: the starport; a scan: the orbited
// body, else the thing the player's place in the spoken scanner points at; arrival, landing: where
// the ship now is), and the spoken scanner's list says where that is from the ship. A sound about
// nothing in particular, or about something the list does not hold, stays centred.

#include <string_view>

#include "displays/spoken_scanner.h"

enum class sound_cause {
    unplaced,     // a sound of the interface, the engine, the ambience: centred
    starport,     // docking and undocking: the nearest starport
    scanned,      // a scan: the orbited body, else the scanner's entry under the player's place
    destination,  // arrival, landing: the body orbited or landed on, else the system's star
};

// What a sound is about, by its name ("ship/dock", "ship/scan"): the one table of these.
sound_cause cause_of_sound(std::string_view name);

struct sound_source {
    bool placed = false;  // false: centred, at full loudness
    double bearing = 0;   // degrees clockwise from the ship's heading (from north on foot)
    double distance = 0;  // the list's unit: metres in a system, light-years between the stars
    double near = 1;      // the distance at and under which nothing is softened
};

// Where the sound named `name` comes from now, as seen from what the scanner's list is seen from.
sound_source source_of_sound(std::string_view name, spoken_scanner& scanner);

// The distance at and under which placed sounds and the sweep's tones are not softened: a tenth of
// an astronomical unit in a system, a light-year between the stars.
double scanner_near_distance(const scanner_observer& observer);
// An entry's bearing as placed sounds and the sweep take it: clockwise from the heading, from north
// for someone on foot.
double scanner_entry_bearing(const scanner_entry& entry, const scanner_observer& observer);
