/*
 * Looks up and serialises a player's ships and crew, and builds the company a new character starts
 * with. Lookups scan the ships and crew vectors in order and return pointers into them, so a
 * pointer stays valid only until that vector next grows or shrinks. The fill methods copy each
 * record field by field into the client RPC messages and flag whichever ship or crew id equals
 * controlled_ship or controlled_crew. make_starting_company reads the home system's starport from
 * the world and falls back to an interstellar layout when there is none.
 */
#include "server/company.h"

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "server/account_store.h"
#include "server/game_world.h"

namespace {
// Only an ASCII lowercase first letter is raised: "mara" becomes "Mara", while an empty name or
// one starting with a digit or a non-ASCII byte comes back unchanged.
std::string capitalised(std::string name) {
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}
}  // namespace

std::string crew_state::display_name() const {
    return capitalised(first_name) + " " + capitalised(last_name);
}

// Id 0 never matches, so it serves as "no ship": controlled_ship_state() returns null while
// controlled_ship is 0. If ids repeat, the first ship in vector order wins.
ship_state* company::ship(int id) {
    for (ship_state& s : ships)
        if (s.id == id && id != 0)
            return &s;
    return nullptr;
}

// As with ship(), id 0 means none and the first matching crew member in vector order is returned.
crew_state* company::crew_member(int id) {
    for (crew_state& c : crew)
        if (c.id == id && id != 0)
            return &c;
    return nullptr;
}

// Returns the earliest crew member in vector order whose aboard_ship is ship_id; ship id 0, which
// marks crew not aboard anything, matches nobody.
crew_state* company::first_crew_aboard(int ship_id) {
    for (crew_state& c : crew)
        if (c.aboard_ship == ship_id && ship_id != 0)
            return &c;
    return nullptr;
}

bool company::anything_travelling() const {
    for (const ship_state& s : ships)
        if (s.travelling())
            return true;
    return false;
}

void company::fill_ship(const ship_state& s, qvclient_rpc::ship_data* message) const {
    message->set_ship_id(s.id);
    message->set_ship_insult(s.name);
    // The protocol field is an integer flag: 1 for the ship whose id equals controlled_ship and 0
    // for the rest.
    message->set_is_controlled(s.id == controlled_ship ? 1 : 0);
    message->set_location_type(s.location_type);
    message->set_universe(s.universe);
    message->set_interstellar_x(s.interstellar_x);
    message->set_interstellar_y(s.interstellar_y);
    message->set_insystem_x(s.insystem_x);
    message->set_insystem_y(s.insystem_y);
    message->set_system_center_locator(s.system_center);
    message->set_heading(s.heading);
    message->set_landed_x(s.landed_x);
    message->set_landed_y(s.landed_y);
    message->set_spider_x(s.spider_x);
    message->set_spider_y(s.spider_y);
    message->set_spider_depth(s.spider_depth);
    message->set_claim_vnum(s.claim_vnum);
    message->set_fuel(s.fuel);
}

void company::fill_ship_list(qvclient_rpc::ship_data_list* message) const {
    for (const ship_state& s : ships) fill_ship(s, message->add_ships());
}

void company::fill_crew(const crew_state& member, qvclient_rpc::crewmember_data* message) const {
    message->set_crewmember_id(member.id);
    message->set_is_controlled(member.id == controlled_crew ? 1 : 0);
    message->set_first_name(member.first_name);
    message->set_last_name(member.last_name);
    message->set_home_ship_id(member.home_ship);
    message->set_aboard_ship_id(member.aboard_ship);
    // Crew aboard a ship send an empty starport, so the client sees only one of the two locations;
    // with aboard_ship 0 whatever starport holds is sent.
    message->set_starport_location(member.aboard_ship ? std::string() : member.starport);
    message->set_room(member.room);
}

void company::fill_crew_list(qvclient_rpc::crewmember_data_list* message) const {
    for (const crew_state& member : crew) fill_crew(member, message->add_crewmembers());
}

// Sends ids, not vector positions, despite the message's field names; 0 means nothing is
// controlled.
void company::fill_control(qvclient_rpc::control_context_data* message) const {
    message->set_ship_index(controlled_ship);
    message->set_crew_index(controlled_crew);
}

company make_starting_company(game_world& world, const account_record& account) {
    company result;
    // Every starting company sits in the fixed home cell. system_at may give null, or the system
    // may have no starport; either way port stays null and the first ship starts in interstellar
    // space.
    const map_cell home = universe_map::home_system;
    const star_system* system = world.system_at(home.universe, home.x, home.y);
    const system_body* port = system ? system->starport_body() : nullptr;
    std::string port_location = port ? port->location : std::string();

    ship_state docked;
    docked.id = 1;
    docked.name = account.ship_name.empty() ? "Perseverance" : account.ship_name;
    docked.location_type = port ? ship_location::docked : ship_location::interstellar;
    docked.universe = home.universe;
    docked.interstellar_x = home.x + 0.5;
    docked.interstellar_y = home.y + 0.5;
    if (port) {
        // Parks the ship three body radii out along x from the starport's centre, so a port at
        // 100,40 with radius 5 gives 115,40, and records the port's location string as the system
        // centre.
        docked.insystem_x = port->pos_x + port->radius * 3;
        docked.insystem_y = port->pos_y;
        docked.system_center = port_location;
    }
    docked.heading = 90;
    docked.fuel = full_fuel;
    result.ships.push_back(docked);

    ship_state scout;
    scout.id = 2;
    scout.name = "Wanderer";
    scout.location_type = ship_location::interstellar;
    scout.universe = home.universe;
    scout.interstellar_x = home.x + 5.25;
    scout.interstellar_y = home.y + 3.75;
    scout.heading = 45;
    // Three quarters of full_fuel in integer arithmetic: 5000 * 3 / 4 = 3750 hundredths.
    scout.fuel = full_fuel * 3 / 4;
    result.ships.push_back(scout);

    crew_state captain;
    captain.id = 1;
    // The account name stands in for a missing first name, and "Captain" for a missing surname.
    captain.first_name = account.first_name.empty() ? account.name : account.first_name;
    captain.last_name = account.last_name.empty() ? "Captain" : account.last_name;
    // With a starport the captain stands there and aboard_ship stays 0; without one the captain is
    // put aboard ship 1, so one of the two location fields is set.
    if (port) {
        captain.starport = port_location;
    } else {
        captain.aboard_ship = 1;
    }
    result.crew.push_back(captain);
    // The fields go in order id, first name, last name, home ship, aboard ship, starport, room:
    // Mara belongs to and sits aboard ship 1, Tobin ship 2. The lowercase names are capitalised
    // only by display_name.
    result.crew.push_back(crew_state{2, "mara", "quill", 1, 1, "", 0});
    result.crew.push_back(crew_state{3, "tobin", "reyes", 2, 2, "", 0});
    // Ship 1 starts controlled; controlled_crew stays 0, so no crew member is.
    result.controlled_ship = 1;
    return result;
}
