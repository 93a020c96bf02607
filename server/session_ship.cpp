// Flying: docking, orbits, landing, the mining spider, courses in and between systems, and scans.
#include "server/game_hub.h"
#include "server/game_session.h"
#include "server/server_log.h"
#include "server/session_output.h"
#include "server/sound_names.h"

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double pi = 3.14159265358979323846;
// Fuel is held in hundredths, since the not-enough-fuel message prints cost / 100 and cost % 100.
// A light-year therefore costs 0.20, and each in-system leg (fuel_per_system_leg) costs 0.05.
constexpr int fuel_per_light_year = 20;
constexpr int fuel_per_system_leg = 5;
constexpr double light_years_per_second = 1.0;
// Indexed by star type. Stars use 1 to 9, the same values the long-range scan accepts as stars.
const char star_letters[] = "XRNMKGFABO";

// Turns a travel vector into a heading in whole degrees, 0 to 359, measured from +x towards +y.
// atan2 gives -180 to 180, and adding 360 before the modulo folds negatives into range: dx = 0, dy
// = -1 gives -90 and then 270, while dx = -1, dy = 0 gives 180 and stays 180.
int heading_towards(double dx, double dy) {
    int degrees = static_cast<int>(std::lround(std::atan2(dy, dx) * 180.0 / pi));
    return (degrees + 360) % 360;
}

// Accepts only a whole decimal string within plus or minus one million. Trailing characters such
// as "12a" leave end on the 'a' and fail. The range check keeps the cast to int from losing bits.
// On failure *value is left as it was.
bool parse_int(const std::string& text, int* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < -1000000 || parsed > 1000000)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

}  // namespace

// Returns the controlled ship only if it passes two gates in order. First, any matching refusal
// prints its own answer. Then a non-empty allowed list must contain the location, or elsewhere is
// printed. An empty allowed list admits every location that is not refused, which is how
// cmd_course can pass nullptr for elsewhere. Each failing path prints one message and returns
// nullptr, so callers only need to return.
ship_state* game_session::ship_for_command(std::initializer_list<int> allowed, const char* elsewhere,
                                           std::initializer_list<location_refusal> refusals) {
    ship_state* ship = company_.controlled_ship_state();
    if (!ship) {
        say("You are not in command of a ship right now.\n");
        return nullptr;
    }
    for (const location_refusal& refusal : refusals)
        if (ship->location_type == refusal.location) {
            say(refusal.answer);
            return nullptr;
        }
    if (allowed.size() != 0 &&
        std::find(allowed.begin(), allowed.end(), ship->location_type) == allowed.end()) {
        say(elsewhere);
        return nullptr;
    }
    return ship;
}

// Used by the mining scan and the claim display. The ship must be in close orbit, docked, landed
// or mining, and its orbited body must carry a claim number that the world knows; body receives
// that body. When the ship check fails, *body is not written, so callers start it at nullptr.
const mining_claim* game_session::claim_in_range(const system_body** body) {
    constexpr const char* none = "There is no mining claim in range.\n";
    using namespace ship_location;
    ship_state* ship = ship_for_command({close_orbit, docked, landed, mining}, none);
    if (!ship)
        return nullptr;
    system_of_ship(*ship, body);
    const mining_claim* claim = *body ? hub_.world().claim((*body)->claim_vnum) : nullptr;
    if (!claim)
        say(none);
    return claim;
}

// Clears centre first, so a ship whose system_center is empty (as arrive leaves it in interstellar
// space) reports no body as well as no system.
const star_system* game_session::system_of_ship(const ship_state& ship, const system_body** centre) {
    *centre = nullptr;
    if (ship.system_center.empty())
        return nullptr;
    return hub_.world().system_of(ship.system_center, centre);
}

// Sends a system's body list at most once per session. The key is the universe and cell with an
// empty orbit path, so all bodies of one system share one key. The system's starport, if there is
// one, follows through send_starport's own once-only check.
void game_session::send_system_for(const ship_state& ship) {
    const system_body* centre = nullptr;
    const star_system* system = system_of_ship(ship, &centre);
    if (!system)
        return;
    std::string key = format_location(system->universe(), system->x(), system->y(), {});
    if (std::find(systems_sent_.begin(), systems_sent_.end(), key) != systems_sent_.end())
        return;
    systems_sent_.push_back(key);
    qvclient_rpc::system_scanner_body_data message;
    system->fill_message(&message);
    output_.send_game_packet(server_packet::star_system_data, message);
    if (const system_body* port = system->starport_body())
        send_starport(port->location);
}

// The layout is looked up before the sent list is checked, so an unknown location is never
// recorded, and a later call with the same text tries again.
void game_session::send_starport(const std::string& location) {
    const starport_layout* port = hub_.world().starport_at(location);
    if (!port)
        return;
    if (std::find(starports_sent_.begin(), starports_sent_.end(), location) != starports_sent_.end())
        return;
    starports_sent_.push_back(location);
    qvclient_rpc::starport_data message;
    port->fill_message(&message);
    output_.send_game_packet(server_packet::starport_data, message);
}

// Only from docked. The ship stays centred on the same body, now in close orbit.
void game_session::cmd_undock() {
    ship_state* ship = ship_for_command({ship_location::docked}, "You are not docked.\n");
    if (!ship)
        return;
    ship->location_type = ship_location::close_orbit;
    send_ship_position(*ship);
    output_.send_sound(server_sounds::undock);
    say("The clamps release and " + ship->name + " drifts out into close orbit.\n");
}

// The docked refusal runs before the close-orbit test, so a ship that is already docked gets its
// own answer rather than the generic one. Docking refills the fuel to full and sends the starport
// layout before the new position.
void game_session::cmd_dock() {
    ship_state* ship = ship_for_command({ship_location::close_orbit}, "You must be in close orbit to dock.\n",
                                        {{ship_location::docked, "You are already docked.\n"}});
    if (!ship)
        return;
    // system_center holds the location of the orbited body, which is the key starport_at uses.
    if (!hub_.world().starport_at(ship->system_center))
        return say("There is no starport in this orbit.\n");
    ship->location_type = ship_location::docked;
    ship->fuel = full_fuel;
    send_starport(ship->system_center);
    send_ship_position(*ship);
    output_.send_sound(server_sounds::dock);
    say(ship->name + " docks. The fuel depot fills the tanks.\n");
}

// Hands control from the ship to the first crew member aboard. The member moves to the starport at
// the ship's centre, into room 0, and controlled_ship is cleared before controlled_crew is set.
// The client then gets the starport, the crew position and the control change, in that order,
// before the room is described.
void game_session::cmd_disembark() {
    ship_state* ship = ship_for_command({ship_location::docked}, "You can only disembark at a starport.\n");
    if (!ship)
        return;
    crew_state* member = company_.first_crew_aboard(ship->id);
    if (!member)
        return say("Nobody is aboard.\n");
    member->aboard_ship = 0;
    member->starport = ship->system_center;
    member->room = 0;
    company_.controlled_ship = 0;
    company_.controlled_crew = member->id;
    send_starport(member->starport);
    qvclient_rpc::crewmember_data message;
    company_.fill_crew(*member, &message);
    output_.send_game_packet(server_packet::crew_pos, message);
    send_control();
    sayf("%s steps off %s.\n", member->display_name().c_str(), ship->name.c_str());
    describe_room(*member);
}

// One command covers two cases. A deployed spider is recalled by turning mining back into landed,
// which cmd_launch needs before lift-off. Otherwise a crew member on foot boards a ship docked at
// the starport they stand in.
void game_session::cmd_return() {
    ship_state* controlled = company_.controlled_ship_state();
    if (controlled && controlled->location_type == ship_location::mining) {
        controlled->location_type = ship_location::landed;
        send_ship_position(*controlled);
        return say("The mining spider climbs back into the hold.\n");
    }
    crew_state* member = company_.controlled_crew_state();
    if (!member || member->aboard_ship != 0)
        return say("There is nothing to return from.\n");
    ship_state* ride = nullptr;
    // The first docked ship at this starport is taken, and a later one replaces it only if it is
    // the member's home ship, so the home ship wins whenever it is here. With ships 5 and 7 docked
    // and home_ship 7, ride becomes 5 and then 7; with home_ship 5, ride stays 5.
    for (ship_state& ship : company_.ships)
        if (ship.location_type == ship_location::docked && ship.system_center == member->starport &&
            (!ride || ship.id == member->home_ship))
            ride = &ship;
    if (!ride)
        return say("None of your ships is docked here.\n");
    member->aboard_ship = ride->id;
    member->room = 0;
    company_.controlled_crew = 0;
    company_.controlled_ship = ride->id;
    qvclient_rpc::crewmember_data message;
    company_.fill_crew(*member, &message);
    output_.send_game_packet(server_packet::crew_pos, message);
    send_control();
    sayf("%s boards %s.\n", member->display_name().c_str(), ride->name.c_str());
}

// Landing needs a close orbit of a body whose claim number is non-zero and known to the world. The
// second not_in_orbit answer covers an orbited body that cannot be resolved.
void game_session::cmd_land() {
    constexpr const char* not_in_orbit = "You must be in close orbit to land.\n";
    ship_state* ship = ship_for_command({ship_location::close_orbit}, not_in_orbit);
    if (!ship)
        return;
    const system_body* body = nullptr;
    system_of_ship(*ship, &body);
    if (!body)
        return say(not_in_orbit);
    if (body->claim_vnum == 0 || !hub_.world().claim(body->claim_vnum))
        return say("There is nowhere to land here.\n");
    ship->location_type = ship_location::landed;
    ship->claim_vnum = body->claim_vnum;
    // Every landing puts the ship at the centre cell of the claim's square, the same landing field
    // that cmd_claim_show reports.
    ship->landed_x = ship->landed_y = mining_claim::side / 2;
    send_ship_position(*ship);
    output_.send_sound(server_sounds::land);
    sayf("%s settles on mining claim %d.\n", ship->name.c_str(), body->claim_vnum);
}

// A deployed spider blocks lift-off with its own hint. Launching clears claim_vnum, and cmd_deploy
// and move_spider look the claim up through that field.
void game_session::cmd_launch() {
    ship_state* ship = ship_for_command({ship_location::landed}, "You are not landed.\n",
                                        {{ship_location::mining, "Recall the spider with 'return' first.\n"}});
    if (!ship)
        return;
    ship->location_type = ship_location::close_orbit;
    ship->claim_vnum = 0;
    send_ship_position(*ship);
    output_.send_sound(server_sounds::engine);
    say(ship->name + " lifts off into close orbit.\n");
}

// The spider starts under the landing field. Its depth is the surface depth capped at depth - 1,
// the deepest index the claim holds. It digs once straight away, so the client receives the opened
// block at once.
void game_session::cmd_deploy() {
    ship_state* ship = ship_for_command({ship_location::landed}, "You must be landed to deploy the spider.\n");
    if (!ship)
        return;
    mining_claim* claim = hub_.world().claim(ship->claim_vnum);
    if (!claim)
        return say("There is no claim here.\n");
    ship->location_type = ship_location::mining;
    ship->spider_x = ship->landed_x;
    ship->spider_y = ship->landed_y;
    ship->spider_depth =
        std::min(claim->surface_depth(ship->landed_x, ship->landed_y), mining_claim::depth - 1);
    send_ship_position(*ship);
    say("The mining spider crawls out and starts to dig.\n");
    spider_digs(*ship, *claim);
}

// Digs the cell under the spider and returns the value dig gives. A result of 0 returns at once
// and sends nothing. Otherwise the whole block containing the cell is sent again: x - x % b rounds
// down to the block's corner, so a block size of 4 would map x = 13 to 12. fill_block's result
// decides whether the update goes out.
int game_session::spider_digs(const ship_state& ship, mining_claim& claim) {
    const int x = ship.spider_x, y = ship.spider_y, z = ship.spider_depth;
    const int held = claim.dig(x, y, z);
    if (held == 0)
        return 0;
    constexpr int b = mining_claim::block;
    qvclient_rpc::mining_surface_data update;
    if (claim.fill_block(x - x % b, y - y % b, z - z % b, update.add_blocks()))
        output_.send_game_packet(server_packet::mblock_data, update);
    return held;
}

// The target cell is checked with contains before any coordinate changes, so a refused move leaves
// the spider where it was. Only then come the new position, the dig and the message.
void game_session::move_spider(int dx, int dy, int dz) {
    ship_state* ship = company_.controlled_ship_state();
    if (!ship || ship->location_type != ship_location::mining)
        return say("Your mining spider is not deployed.\n");
    mining_claim* claim = hub_.world().claim(ship->claim_vnum);
    int x = ship->spider_x + dx, y = ship->spider_y + dy, z = ship->spider_depth + dz;
    if (!claim || !claim->contains(x, y, z))
        return say("The spider cannot go further that way.\n");
    ship->spider_x = x;
    ship->spider_y = y;
    ship->spider_depth = z;
    send_ship_position(*ship);
    const int cube = spider_digs(*ship, *claim);
    // Dig results of 10 and above are reported by mineral name, the same threshold that marks '*'
    // in cmd_claim_show. Smaller results get the plain position message.
    if (cube >= 10)
        return sayf("The spider finds %s.\n", mineral_name(cube));
    sayf("The spider moves to %d, %d at depth %d.\n", x, y, z);
}

// Stopping resets travel to an empty value but keeps location_type as it is. Fuel already reflects
// the share used so far, because advance_travel deducts it while the trip runs.
void game_session::cmd_stop() {
    ship_state* ship = ship_for_command();
    if (!ship)
        return;
    if (!ship->travelling())
        return say("You are not moving.\n");
    ship->travel = ship_travel{};
    send_ship_position(*ship);
    say("All stop.\n");
}

// Starts a straight-line trip within the ship's universe. The cost is the distance times
// fuel_per_light_year, rounded up: 2.5 light-years gives 50, which prints as 0.50. The trip takes
// one second per light-year plus 1 ms. That extra millisecond keeps end_ms above start_ms even for
// a zero-length course, so advance_travel never divides by a zero span. The fuel at departure is
// recorded here and drained later by advance_travel.
bool game_session::start_interstellar_travel(ship_state& ship, double x, double y) {
    // Coordinates come from the client's packets too: refuse what cannot be a map cell before converting.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6 ||
        !hub_.world().map().contains(ship.universe, static_cast<int>(std::floor(x)),
                                     static_cast<int>(std::floor(y)))) {
        say("That is beyond the charted universe.\n");
        return false;
    }
    double dx = x - ship.interstellar_x, dy = y - ship.interstellar_y;
    double distance = std::sqrt(dx * dx + dy * dy);
    int cost = static_cast<int>(std::ceil(distance * fuel_per_light_year));
    if (cost > ship.fuel) {
        sayf("Not enough fuel: the trip needs %d.%02d.\n", cost / 100, cost % 100);
        return false;
    }
    uint64_t now = hub_.now_ms();
    ship.travel = ship_travel{travel_kind::interstellar,
                              ship.interstellar_x,
                              ship.interstellar_y,
                              x,
                              y,
                              now,
                              now + static_cast<uint64_t>(distance / light_years_per_second * 1000.0) + 1,
                              "",
                              ship.fuel,
                              cost};
    ship.heading = heading_towards(dx, dy);
    send_ship_position(ship);
    output_.send_sound(server_sounds::engine);
    sayf("Course laid in for %.1f, %.1f: %.2f light-years.\n", x, y, distance);
    return true;
}

bool game_session::start_body_travel(ship_state& ship, const system_body& target) {
    if (ship.fuel < fuel_per_system_leg) {
        say("Not enough fuel.\n");
        return false;
    }
    double dx = target.pos_x + target.radius * 3 - ship.insystem_x, dy = target.pos_y - ship.insystem_y;
    double distance = std::sqrt(dx * dx + dy * dy);
    uint64_t seconds = static_cast<uint64_t>(std::clamp(distance / 2e10, 2.0, 8.0));
    uint64_t now = hub_.now_ms();
    // Whether it starts from close orbit or free space, the ship counts as insystem while the trip
    // runs; arrive sets close orbit at the end.
    ship.location_type = ship_location::insystem;
    ship.travel = ship_travel{travel_kind::to_body,
                              ship.insystem_x,
                              ship.insystem_y,
                              target.pos_x + target.radius * 3,
                              target.pos_y,
                              now,
                              now + seconds * 1000,
                              target.location,
                              ship.fuel,
                              fuel_per_system_leg};
    ship.heading = heading_towards(dx, dy);
    send_ship_position(ship);
    output_.send_sound(server_sounds::engine);
    sayf("Heading for %s.\n", target.name.c_str());
    return true;
}

// Any location except docked, landed or mining is accepted. In interstellar space the argument is
// "X Y", a whole map cell. Inside a system it is "leave" or an orbit number N: 0 is the centre
// body itself, and N picks the Nth of the centre's children, so "course 2" goes to children[1].
void game_session::cmd_course(const std::string& argument) {
    ship_state* ship = ship_for_command({}, nullptr,
                                        {{ship_location::docked, "Undock first.\n"},
                                         {ship_location::landed, "Launch first.\n"},
                                         {ship_location::mining, "Launch first.\n"}});
    if (!ship)
        return;
    size_t blank = argument.find(' ');
    int x = 0, y = 0, number = 0;
    if (ship->location_type == ship_location::interstellar) {
        if (argument == "leave")
            return say("You are already in interstellar space.\n");
        // find_first_not_of skips any run of spaces between the two numbers, so "3   7" parses
        // like "3 7".
        if (blank == std::string::npos || !parse_int(argument.substr(0, blank), &x) ||
            !parse_int(argument.substr(argument.find_first_not_of(' ', blank)), &y))
            return say("Usage: course X Y\n");
        // Whole cell numbers become the cell's centre, so the cell that arrive finds by floor is
        // the cell the player named.
        start_interstellar_travel(*ship, x + 0.5, y + 0.5);
        return;
    }
    const system_body* centre = nullptr;
    const star_system* system = system_of_ship(*ship, &centre);
    if (!system || !centre)
        return say("Your navigation computer has lost track of this system.\n");
    // "leave" climbs one step at a time. Close orbit becomes free space around the same body. Free
    // space around a planet or moon re-centres on its parent with no travel. Only around the star
    // does it start a 4-second flight to the system edge.
    if (argument == "leave") {
        if (ship->location_type == ship_location::close_orbit) {
            ship->location_type = ship_location::insystem;
            send_ship_position(*ship);
            return sayf("You leave the orbit of %s.\n", centre->name.c_str());
        }
        if (centre->parent >= 0) {
            const system_body& parent = system->all_bodies()[centre->parent];
            ship->system_center = parent.location;
            send_ship_position(*ship);
            return sayf("Navigation now centred on %s.\n", parent.name.c_str());
        }
        // The edge point lies edge_radius out along the current heading, so the ship keeps its
        // direction. arrive uses the same heading to place it in interstellar space.
        double angle = ship->heading * pi / 180.0;
        double edge = system->edge_radius();
        ship->travel = ship_travel{travel_kind::to_edge,
                                   ship->insystem_x,
                                   ship->insystem_y,
                                   edge * std::cos(angle),
                                   edge * std::sin(angle),
                                   hub_.now_ms(),
                                   hub_.now_ms() + 4000,
                                   "",
                                   ship->fuel,
                                   fuel_per_system_leg};
        ship->location_type = ship_location::insystem;
        send_ship_position(*ship);
        output_.send_sound(server_sounds::engine);
        return say("Heading for the edge of the system.\n");
    }
    // Negative numbers and text fail here, and numbers above the child count fail on the next
    // check, so the index below is in range.
    if (!parse_int(argument, &number) || number < 0)
        return say("Usage: course N, or course leave\n");
    if (number > static_cast<int>(centre->children.size()))
        return sayf("There is no orbit %d here.\n", number);
    const system_body& target = number == 0 ? *centre : system->all_bodies()[centre->children[number - 1]];
    start_body_travel(*ship, target);
}

// Moves a travelling ship by linear interpolation between from and to, using the fraction of the
// time span that has passed, and drains fuel in the same proportion. Interstellar trips move the
// map coordinates, and the in-system kinds move the in-system position. Once now_ms reaches end_ms
// the fraction is pinned at 1, so the ship ends exactly on the target and arrive runs.
void game_session::advance_travel(ship_state& ship, uint64_t now_ms) {
    ship_travel& travel = ship.travel;
    double span = static_cast<double>(travel.end_ms - travel.start_ms);
    double done = now_ms >= travel.end_ms ? 1.0 : static_cast<double>(now_ms - travel.start_ms) / span;
    double x = travel.from_x + (travel.to_x - travel.from_x) * done;
    double y = travel.from_y + (travel.to_y - travel.from_y) * done;
    if (travel.kind == travel_kind::interstellar) {
        ship.interstellar_x = x;
        ship.interstellar_y = y;
    } else {
        ship.insystem_x = x;
        ship.insystem_y = y;
    }
    // Fuel is recomputed from the starting amount on each call rather than decremented, so
    // rounding never adds up. A cost of 50 at done 0.5 leaves fuel_at_start - 25, and at done 1
    // exactly the whole cost is gone.
    ship.fuel = travel.fuel_at_start - static_cast<int>(std::lround(travel.fuel_cost * done));
    if (done >= 1.0) {
        arrive(ship);
    } else if (now_ms >= travel.last_report_ms + uint64_t(hub_.position_report_ms())) {
        // Positions go out once a second while moving (the client interpolates nothing, so this is
        // smooth enough), or as often as a load test asks.
        travel.last_report_ms = now_ms;
        send_ship_position(ship);
    }
}

// Finishes a trip according to its kind. Interstellar arrivals jump through a flux, enter a system
// or simply stop; edge trips drop into interstellar space; body trips settle into close orbit.
void game_session::arrive(ship_state& ship) {
    // travel is copied before ship.travel is reset, because the code below reads the trip's kind
    // and target body while the ship must already count as not travelling.
    ship_travel travel = ship.travel;
    ship.travel = ship_travel{};
    output_.send_sound(server_sounds::arrive);
    if (travel.kind == travel_kind::interstellar) {
        int cx = static_cast<int>(std::floor(ship.interstellar_x)),
            cy = static_cast<int>(std::floor(ship.interstellar_y));
        if (const flux_link* flux = hub_.world().map().flux_at(ship.universe, cx, cy)) {
            // A flux link has two ends. If the ship stands on the first end it goes to the second,
            // otherwise to the first, landing on the centre of the destination cell in that end's
            // universe. No system is entered on this arrival.
            bool first_end = flux->z1 == ship.universe && flux->x1 == cx && flux->y1 == cy;
            ship.universe = first_end ? flux->z2 : flux->z1;
            ship.interstellar_x = (first_end ? flux->x2 : flux->x1) + 0.5;
            ship.interstellar_y = (first_end ? flux->y2 : flux->y1) + 0.5;
            output_.send_sound(server_sounds::flux_jump);
            sayf("%s slides through the flux and comes out at %d, %d in universe %d.\n", ship.name.c_str(),
                 static_cast<int>(ship.interstellar_x), static_cast<int>(ship.interstellar_y), ship.universe);
            send_ship_position(ship);
            return;
        }
        if (const star_system* system = hub_.world().system_at(ship.universe, cx, cy))
            return enter_system(ship, *system);
        sayf("%s arrives at %d, %d.\n", ship.name.c_str(), cx, cy);
        send_ship_position(ship);
        return;
    }
    if (travel.kind == travel_kind::to_edge) {
        ship.location_type = ship_location::interstellar;
        const system_body* centre = nullptr;
        // The system is looked up from system_center before that field is cleared below. Its cell
        // then fixes the exit point.
        const star_system* system = system_of_ship(ship, &centre);
        if (system) {
            double angle = ship.heading * pi / 180.0;
            // 0.5 plus at most 0.45 keeps the ship inside the system's own cell, between 0.05 and
            // 0.95 of it, on the side it flew out of.
            ship.interstellar_x = system->x() + 0.5 + 0.45 * std::cos(angle);
            ship.interstellar_y = system->y() + 0.5 + 0.45 * std::sin(angle);
        }
        ship.system_center.clear();
        send_ship_position(ship);
        sayf("%s leaves the system for interstellar space.\n", ship.name.c_str());
        return;
    }
    // For a body trip, target_body holds the body's location string. If it does not resolve, the
    // ship still goes into close orbit there, and the message names "something".
    const system_body* body = nullptr;
    hub_.world().system_of(travel.target_body, &body);
    ship.location_type = ship_location::close_orbit;
    ship.system_center = travel.target_body;
    if (body && hub_.world().starport_at(body->location))
        send_starport(body->location);
    send_ship_position(ship);
    sayf("%s enters close orbit of %s.\n", ship.name.c_str(), body ? body->name.c_str() : "something");
}

// Body 0 is the star, which the generator adds first. The entry point is at 90% of the edge radius
// on the side the ship came from, because heading plus 180 degrees reverses the direction of
// travel: a ship flying at heading 0 enters on the negative x side.
void game_session::enter_system(ship_state& ship, const star_system& system) {
    const system_body& star = system.all_bodies()[0];
    double angle = (ship.heading + 180) * pi / 180.0;
    ship.location_type = ship_location::insystem;
    ship.system_center = star.location;
    ship.insystem_x = system.edge_radius() * 0.9 * std::cos(angle);
    ship.insystem_y = system.edge_radius() * 0.9 * std::sin(angle);
    send_system_for(ship);
    send_ship_position(ship);
    sayf("%s drops out of interstellar flight at the edge of %s (%c class).\n", ship.name.c_str(),
         star.name.c_str(), star_letters[star.star_type]);
}

// Prints one scanner entry: a bold cyan number, name and location, then a detail line. Sizes are
// converted from metres to km, and pressure from Pa to kPa. A non-star is called a gas giant above
// 2e28 kg, a moon when its orbit path has more than one step, and a planet otherwise.
void game_session::describe_body(const system_body& body, int number) {
    sayf("\x1b[1m\x1b[36m%d: %s\x1b[0m [%s]\n", number, body.name.c_str(), body.location.c_str());
    if (body.kind == body_kind_star)
        sayf("   %c class star, radius %.0f km, surface %.0f K, %llu planets.\n",
             star_letters[body.star_type], body.radius / 1000, body.temperature,
             static_cast<unsigned long long>(body.children.size()));
    else
        sayf("   %s, radius %.0f km, orbit %.3g km, %.0f K (+/- %.0f), pressure %.0f kPa, %llu moons.%s%s\n",
             body.mass > 2e28             ? "gas giant"
             : body.orbit_path.size() > 1 ? "moon"
                                          : "planet",
             body.radius / 1000, body.orbit_radius / 1000, body.temperature, body.temperature_swing,
             body.surface_pressure / 1000, static_cast<unsigned long long>(body.children.size()),
             body.has_starport ? " Starport in orbit." : "",
             body.claim_vnum ? " Mining claim registered." : "");
}

// The scan sound plays before any check except the ship test, so even a refused scan is heard.
// Landed or mining ships get the claim report whatever the argument. Interstellar ships get a
// long-range scan. Ships in a system get the centre and its orbits listed, or a single orbit with
// "scan N".
void game_session::cmd_scan(const std::string& argument) {
    ship_state* ship = ship_for_command();
    if (!ship)
        return;
    output_.send_sound(server_sounds::scan);
    if (ship->location_type == ship_location::landed || ship->location_type == ship_location::mining)
        return cmd_scan_mining();
    if (ship->location_type == ship_location::interstellar) {
        if (!argument.empty())
            return say("There are no orbits out here.\n");
        int cx = static_cast<int>(std::floor(ship->interstellar_x)),
            cy = static_cast<int>(std::floor(ship->interstellar_y));
        sayf("Long range scan around %d, %d (universe %d):\n", cx, cy, ship->universe);
        int found = 0;
        // Covers the 9 by 9 cells centred on the ship's cell, four cells each way.
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x) {
                // Only the content bits of the cell word count. Values 1 to 9 are star types
                // looked up in star_letters, and flux_end marks a flux link.
                uint32_t word = hub_.world().map().cell_word(ship->universe, x, y) & cell_bits::content_mask;
                if (word >= 1 && word <= 9)
                    sayf("  %c class star at %d, %d\n", star_letters[word], x, y), ++found;
                else if (word == cell_bits::flux_end)
                    sayf("  flux end at %d, %d\n", x, y), ++found;
            }
        if (found == 0)
            say("  Nothing but dust.\n");
        return;
    }
    const system_body* centre = nullptr;
    const star_system* system = system_of_ship(*ship, &centre);
    if (!system || !centre)
        return say("The scanner shows nothing.\n");
    if (argument.empty()) {
        describe_body(*centre, 0);
        for (size_t n = 0; n < centre->children.size(); ++n)
            describe_body(system->all_bodies()[centre->children[n]], static_cast<int>(n + 1));
        return;
    }
    int number = 0;
    if (!parse_int(argument, &number) || number < 0)
        return say("Usage: scan, scan N or scan mining\n");
    if (number > static_cast<int>(centre->children.size()))
        return sayf("There is no orbit %d here.\n", number);
    describe_body(number == 0 ? *centre : system->all_bodies()[centre->children[number - 1]], number);
}

// Lists, by name and number, how many cubes of each mineral the claim in range holds.
void game_session::cmd_scan_mining() {
    const system_body* body = nullptr;
    const mining_claim* claim = claim_in_range(&body);
    if (!claim)
        return;
    sayf("Mining claim %d on %s:\n", claim->vnum(), body->name.c_str());
    for (const auto& [material, count] : claim->mineral_counts())
        sayf("  %-18s (%2d) %5d cubes\n", mineral_name(material), material, count);
}

// First sends the client, in a single packet, one fill_block per block corner for the top layers.
// It then prints a text map of the claim's surface.
void game_session::cmd_claim_show() {
    const system_body* body = nullptr;
    const mining_claim* claim = claim_in_range(&body);
    if (!claim)
        return;
    qvclient_rpc::mining_surface_data message;
    // z stops below 8, so only blocks whose corner lies in the first 8 layers are sent, however
    // deep the claim is.
    for (int z = 0; z < 8; z += mining_claim::block)
        for (int y = 0; y < mining_claim::side; y += mining_claim::block)
            for (int x = 0; x < mining_claim::side; x += mining_claim::block)
                claim->fill_block(x, y, z, message.add_blocks());
    output_.send_game_packet(server_packet::mblock_data, message);
    sayf("Claim %d: %d by %d cells, %d deep; the landing field is at %d, %d.\n", claim->vnum(),
         mining_claim::side, mining_claim::side, mining_claim::depth, mining_claim::side / 2,
         mining_claim::side / 2);
    // Rows are printed from the highest y downwards, every second row starting at side - 1, with
    // every column of each row shown.
    for (int y = mining_claim::side - 1; y >= 0; y -= 2) {
        say("  ");
        for (int x = 0; x < mining_claim::side; x += 1) {
            int depth = claim->surface_depth(x, y);
            int cube = claim->cube(x, y, depth);
            // A mineral at the surface shows '*'. Otherwise the surface depth picks the sign: '#'
            // for 0, '+' for 1, '-' for 2 and '.' for anything deeper.
            say(cube >= 10 ? "*" : depth == 0 ? "#" : depth == 1 ? "+" : depth == 2 ? "-" : ".");
        }
        say("\n");
    }
}
