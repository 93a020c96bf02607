/*
 * Makes star systems, starports and mining claims from the world seed on first request and keeps
 * each in a map. The maps hold them by unique_ptr and nothing here erases an entry, so a returned
 * pointer stays valid while the world lives. Lookups chain: starport_at goes through system_of,
 * which parses the location and calls system_at, and claim decodes its number back to a system and
 * a planet before building.
 */
#include "server/game_world.h"

game_world::game_world(uint64_t seed) : seed_(seed), map_(seed), mesh_(make_icosphere(3)) {}

const star_system* game_world::system_at(int universe, int x, int y) {
    int star_type = map_.star_type_at(universe, x, y);
    // A star type of 0 means the cell is empty, and nothing is cached for it.
    if (star_type == 0)
        return nullptr;
    auto key = std::make_tuple(universe, x, y);
    auto found = systems.find(key);
    if (found == systems.end())
        found = systems.emplace(key, std::make_unique<star_system>(seed_, universe, x, y, star_type)).first;
    return found->second.get();
}

const star_system* game_world::system_of(const std::string& location, const system_body** body) {
    int universe = 0, x = 0, y = 0;
    std::vector<int> path;
    *body = nullptr;
    if (!parse_location(location, &universe, &x, &y, &path))
        return nullptr;
    const star_system* system = system_at(universe, x, y);
    if (system)
        *body = system->find(path);
    return system;
}

const starport_layout* game_world::starport_at(const std::string& location) {
    auto found = starports.find(location);
    if (found != starports.end())
        return found->second.get();
    const system_body* body = nullptr;
    system_of(location, &body);
    if (!body || !body->has_starport)
        return nullptr;
    auto layout = std::make_unique<starport_layout>(make_starport_layout(seed_, location, body->name));
    return starports.emplace(location, std::move(layout)).first->second.get();
}

mining_claim* game_world::claim(int vnum) {
    auto found = claims.find(vnum);
    if (found != claims.end())
        return found->second.get();
    int universe = 0, x = 0, y = 0, planet = 0;
    if (!decode_claim_vnum(vnum, &universe, &x, &y, &planet))
        return nullptr;
    const star_system* system = system_at(universe, x, y);
    const system_body* body = system ? system->find(std::vector<int>{planet}) : nullptr;
    // A number that decodes to a real planet is still refused unless that planet's own claim_vnum
    // matches it.
    if (!body || body->claim_vnum != vnum)
        return nullptr;
    return claims.emplace(vnum, std::make_unique<mining_claim>(seed_, vnum)).first->second.get();
}
