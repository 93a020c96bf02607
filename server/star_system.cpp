/*
 * Builds a star system deterministically from a world seed and a map cell. The star comes first,
 * then planets, then moons and their moons, down to three orbit steps. All bodies live in one flat
 * vector, where each body keeps its parent's index and each parent lists its children's indices.
 * Every body gets a location string ("u", the universe, x, y and its orbit path), which
 * parse_location and find turn back into a body. Claim numbers pack a planet's coordinates in
 * decimal, and fill_message copies every body into the client's scanner message.
 */
#include "server/star_system.h"

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "server/universe_map.h"
#include "server/world_random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

constexpr double sun_mass = 1.989e30;
constexpr double sun_radius = 6.96e8;
constexpr double sun_luminosity = 3.828e26;
constexpr double pi = 3.14159265358979323846;

const double star_temperature[10] = {0, 2600, 3100, 3600, 4600, 5800, 6900, 9200, 20000, 36000};
const double star_scale[10] = {0, 0.3, 0.45, 0.6, 0.8, 1.0, 1.3, 1.9, 5.0, 14.0};

const char* const planet_names[] = {"Aster",  "Brann", "Corvel", "Dusk", "Ember", "Fallow", "Gloam",
                                    "Harrow", "Isk",   "Jarro",  "Kell", "Lumen", "Morrow", "Nadir"};

}  // namespace

// Universe 2, cell 13, 40 and path {3, 1} give "u2 13 40 3 1". An empty path gives the bare cell,
// which find matches to the star.
std::string format_location(int universe, int x, int y, const std::vector<int>& orbit_path) {
    std::string text = "u" + std::to_string(universe) + " " + std::to_string(x) + " " + std::to_string(y);
    for (int index : orbit_path) text += " " + std::to_string(index);
    return text;
}

// Reverses format_location. Each orbit index must be positive, and at most six are accepted. The
// stream must end cleanly at eof, so trailing text such as "u2 13 40 x" stops the read early and
// the parse fails.
bool parse_location(const std::string& text, int* universe, int* x, int* y, std::vector<int>* orbit_path) {
    if (text.size() < 2 || text[0] != 'u')
        return false;
    std::istringstream in(text.substr(1));
    if (!(in >> *universe >> *x >> *y))
        return false;
    orbit_path->clear();
    int index = 0;
    while (in >> index) {
        if (index <= 0 || orbit_path->size() >= 6)
            return false;
        orbit_path->push_back(index);
    }
    return in.eof();
}

// Packs two decimal digits each for x, y and planet index below the universe: universe 1, cell 13,
// 40 and planet 3 give 1134003. A value of 100 or more spills into the next field, so only 0 to 99
// round-trips.
int encode_claim_vnum(int universe, int x, int y, int planet_index) {
    return ((universe * 100 + x) * 100 + y) * 100 + planet_index;
}

// Splits the same digits back out: 1134003 gives planet 3, y 40, x 13 and universe 1. Zero,
// negative numbers and a planet pair of 00 are rejected.
bool decode_claim_vnum(int vnum, int* universe, int* x, int* y, int* planet_index) {
    if (vnum <= 0)
        return false;
    *planet_index = vnum % 100;
    *y = (vnum / 100) % 100;
    *x = (vnum / 10000) % 100;
    *universe = vnum / 1000000;
    return *planet_index > 0;
}

// A star type outside 1 to 9 leaves the system with no bodies. The home cell gets the fixed layout
// chosen in make_planets.
star_system::star_system(uint64_t seed, int universe, int x, int y, int star_type)
    : universe_(universe), x_(x), y_(y) {
    if (star_type < 1 || star_type > 9)
        return;
    uint64_t system_seed = world_hash(seed, 3000, universe, x, y);
    make_star(system_seed, star_type);
    const map_cell home = universe_map::home_system;
    make_planets(system_seed, universe == home.universe && x == home.x && y == home.y);
}

// Fills in the location from the system's cell and the body's path, appends the body and registers
// it with its parent. The parent must already be in the vector, since parent is an index into it.
// The returned index is what the body's children use as their parent.
int star_system::add_body(system_body body) {
    body.location = format_location(universe_, x_, y_, body.orbit_path);
    bodies.push_back(std::move(body));
    int index = static_cast<int>(bodies.size()) - 1;
    if (bodies[index].parent >= 0)
        bodies[bodies[index].parent].children.push_back(index);
    return index;
}

// The type's scale, varied by up to 15%, sets mass in direct proportion, radius by its square root
// and luminosity by its 3.5th power. At scale 1.0 the star has one solar mass and one solar
// radius.
void star_system::make_star(uint64_t seed, int star_type) {
    world_rng rng(seed);
    system_body star;
    star.kind = body_kind_star;
    star.star_type = star_type;
    double scale = star_scale[star_type] * rng.between(0.85, 1.15);
    star.mass = sun_mass * scale;
    star.radius = sun_radius * std::sqrt(scale);
    star.solid_radius = star.radius;
    star.temperature = star_temperature[star_type] * rng.between(0.95, 1.05);
    star.luminosity = sun_luminosity * std::pow(scale, 3.5);
    star.rotation_period = rng.between(1.5e6, 3.0e6);
    star.axial_tilt = rng.between(0, 15);
    star.influence_radius = 2.0e13 * std::sqrt(scale);
    char name[32];
    std::snprintf(name, sizeof name, "Star %d-%d", x_, y_);
    star.name = name;
    add_body(star);
}

// The home system has five planets, with the starport at planet 3, which is never a giant.
// Elsewhere the starport planet is 0, meaning none, unless rng.below(3) gives 0. The first orbit
// scales with the square root of the star's mass, and each later orbit is 1.5 to 2.1 times the one
// before.
void star_system::make_planets(uint64_t seed, bool is_home) {
    world_rng rng(seed ^ 0x5151);
    int planet_count = is_home ? 5 : 2 + rng.below(6);
    int starport_planet = is_home ? 3 : (rng.below(3) == 0 ? 1 + rng.below(planet_count) : 0);
    double orbit = rng.between(4e10, 8e10) * std::sqrt(bodies[0].mass / sun_mass);
    for (int n = 1; n <= planet_count; ++n) {
        system_body planet;
        planet.parent = 0;
        planet.orbit_path = {n};
        planet.orbit_radius = orbit;
        double angle = rng.between(0, 2 * pi);
        planet.pos_x = orbit * std::cos(angle);
        planet.pos_y = orbit * std::sin(angle);
        bool giant = rng.below(4) == 0 && !(is_home && n == starport_planet);
        planet.mass = giant ? rng.between(3e28, 2e29) : rng.between(3e23, 8e24);
        planet.radius = giant ? rng.between(2.5e7, 7.5e7) : rng.between(2.0e6, 7.0e6);
        planet.solid_radius = giant ? planet.radius * rng.between(0.1, 0.3) : planet.radius;
        planet.rotation_period = rng.between(3.0e4, 2.0e6);
        planet.axial_tilt = rng.between(0, 40);
        planet.influence_radius =
            std::max(orbit * std::pow(planet.mass / bodies[0].mass, 0.4), planet.radius * 3);
        // Temperature falls with the square root of distance: T_star * sqrt(R_star / (2 * orbit)).
        planet.temperature = bodies[0].temperature * std::sqrt(bodies[0].radius / (2 * orbit));
        planet.temperature_swing = rng.between(2, 80);
        planet.surface_pressure = giant ? rng.between(1e6, 1e8) : rng.between(0, 3e5);
        planet.ocean_depth = giant ? 0 : (rng.below(2) ? rng.between(0, 6000) : 0);
        planet.has_starport = n == starport_planet;
        // Only planets that are not giants get a claim number, and moons get none.
        if (!giant)
            planet.claim_vnum = encode_claim_vnum(universe_, x_, y_, n);
        planet.name = std::string(planet_names[world_hash(seed, n) % 14]) + " " + std::to_string(n);
        int index = add_body(planet);
        // The moons of planets start at depth 2.
        make_moons(world_hash(seed, 77, n), index, 2);
        orbit *= rng.between(1.5, 2.1);
    }
}

// At depth 2 the moon count comes from rng.below(4), while deeper levels get one moon only when
// rng.below(3) gives 0. Recursion stops after depth 3, so orbit paths have at most three steps.
// The loop ends early once an orbit, with a 20% margin, no longer fits inside the parent's
// influence radius; orbits only grow, so later moons would not fit either.
void star_system::make_moons(uint64_t seed, int parent_index, int depth) {
    world_rng rng(seed);
    int moon_count = depth == 2 ? rng.below(4) : rng.below(3) == 0 ? 1 : 0;
    double orbit = bodies[parent_index].radius * rng.between(4, 9);
    for (int n = 1; n <= moon_count; ++n) {
        // The parent reference is taken again on each pass, because add_body and the recursion
        // below append to bodies, which can move its elements.
        const system_body& parent = bodies[parent_index];
        if (orbit * 1.2 > parent.influence_radius)
            break;
        system_body moon;
        moon.parent = parent_index;
        moon.orbit_path = parent.orbit_path;
        moon.orbit_path.push_back(n);
        moon.orbit_radius = orbit;
        double angle = rng.between(0, 2 * pi);
        moon.pos_x = parent.pos_x + orbit * std::cos(angle);
        moon.pos_y = parent.pos_y + orbit * std::sin(angle);
        moon.mass = parent.mass * rng.between(0.0005, 0.02);
        moon.radius = parent.radius * rng.between(0.08, 0.3);
        moon.solid_radius = moon.radius;
        moon.rotation_period = rng.between(5e4, 3e6);
        moon.axial_tilt = rng.between(0, 10);
        moon.influence_radius = std::max(orbit * std::pow(moon.mass / parent.mass, 0.4), moon.radius * 3);
        moon.temperature = parent.temperature * rng.between(0.85, 1.0);
        moon.temperature_swing = rng.between(5, 120);
        moon.surface_pressure = rng.below(3) == 0 ? rng.between(0, 5e4) : 0;
        moon.ocean_depth = 0;
        moon.name = parent.name + "-" + std::to_string(n);
        int index = add_body(moon);
        if (depth < 3)
            make_moons(world_hash(seed, 99, n), index, depth + 1);
        orbit *= rng.between(1.6, 2.4);
    }
}

// A linear search by path; the empty path matches the star.
const system_body* star_system::find(const std::vector<int>& orbit_path) const {
    for (const system_body& body : bodies)
        if (body.orbit_path == orbit_path)
            return &body;
    return nullptr;
}

// A location from another cell returns nullptr, even if its path exists here.
const system_body* star_system::find(const std::string& location) const {
    int universe = 0, x = 0, y = 0;
    std::vector<int> path;
    if (!parse_location(location, &universe, &x, &y, &path))
        return nullptr;
    if (universe != universe_ || x != x_ || y != y_)
        return nullptr;
    return find(path);
}

const system_body* star_system::starport_body() const {
    for (const system_body& body : bodies)
        if (body.has_starport)
            return &body;
    return nullptr;
}

// Copies one body into the scanner message. The child count and the claim number go in the aux
// fields, and a body with a claim also gets one compound entry of kind 1 sized at a millionth of
// its mass.
void star_system::fill_body(const system_body& body, qvclient_rpc::system_scanner_single_body_data* out) {
    out->set_body_locator_string(body.location);
    out->set_body_kind(body.kind);
    out->set_star_type(body.star_type);
    out->set_pos_x(body.pos_x);
    out->set_pos_y(body.pos_y);
    out->set_orbit_radius(body.orbit_radius);
    out->set_mass(body.mass);
    out->set_radius(body.radius);
    out->set_rotation_period(body.rotation_period);
    out->set_influence_radius(body.influence_radius);
    out->set_axial_tilt(body.axial_tilt);
    out->set_luminosity(body.luminosity);
    out->set_solid_radius(body.solid_radius);
    out->set_temperature(body.temperature);
    out->set_temperature_swing(body.temperature_swing);
    out->set_surface_pressure(body.surface_pressure);
    out->set_ocean_depth(body.ocean_depth);
    out->set_aux_int_3(static_cast<int>(body.children.size()));
    out->set_aux_int_43(body.claim_vnum);
    if (body.claim_vnum != 0) {
        auto* compound = out->add_compounds_a();
        compound->set_compound_kind(1);
        compound->set_compound_amount(body.mass * 1e-6);
    }
}

void star_system::fill_message(qvclient_rpc::system_scanner_body_data* message) const {
    for (const system_body& body : bodies) fill_body(body, message->add_bodies());
}
