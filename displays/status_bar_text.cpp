/*
 * Turns the game model into the status bar's texts. compute_status_bar_text picks the shown ship
 * (the controlled ship, else the controlled crew member's home ship) and the crew member when they
 * are on no ship. A crew member on no ship fills the location, state, detail and room lines from
 * their starport; otherwise the ship's location type picks the state and detail. location_text and
 * orbit_zone_count also serve on their own.
 */
#include "displays/status_bar_text.h"

#include <cmath>
#include <cstdio>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "game/game_model.h"

namespace {

std::string format(const char* fmt, double a, double b) {
    char buffer[96];
    // Output longer than 95 characters is cut off.
    snprintf(buffer, sizeof buffer, fmt, a, b);
    return buffer;
}

const personnel_entry_base* disembarked_crew(const game_model& model) {
    const personnel_entry_base* crew = model.crew.controlled_crew();
    // Only a controlled crew member aboard no ship (aboard_ship_id 0) counts.
    return crew && crew->aboard_ship_id == 0 ? crew : nullptr;
}

const DisplayShip* shown_ship(const game_model& model) {
    if (const DisplayShip* ship = model.ships.controlled_ship())
        return ship;
    const personnel_entry_base* crew = model.crew.controlled_crew();
    return crew ? model.ships.find(crew->home_ship_id) : nullptr;
}

double distance(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

std::string floor_cell_text(double x, double y) {
    // Positions from the server may be anything; clamp so the int conversion stays defined.
    auto cell = [](double v) {
        // NaN is the only value unequal to itself; it shows as cell 0.
        if (!(v == v))
            return 0LL;
        // The clamp keeps the value well inside long long, and floor puts -0.5 in cell -1, not 0.
        return static_cast<long long>(std::floor(std::fmax(-9e15, std::fmin(9e15, v))));
    };
    char buffer[64];
    snprintf(buffer, sizeof buffer, "System %lld, %lld", cell(x), cell(y));
    return buffer;
}

std::string ship_location_text(const game_model& model, const DisplayShip& ship) {
    if (ship.location_type == SHIP_INTERSTELLAR)
        return format("%.1f, %.1f", ship.interstellar_x, ship.interstellar_y);
    // An empty locator skips the lookup, and an unknown centre falls back to the interstellar
    // cell.
    const Body* center =
        ship.system_center_locator.empty() ? nullptr : model.bodies.find(ship.system_center_locator.c_str());
    if (!center)
        return floor_cell_text(ship.interstellar_x, ship.interstellar_y);
    std::string text = "System " + center->location.display_text();
    // The zone count is added only when the centre body has children.
    if (center->first_child)
        text += " [" + std::to_string(orbit_zone_count(*center, ship.insystem_x, ship.insystem_y)) + "]";
    return text;
}

std::string state_detail(const game_model& model, const DisplayShip& ship) {
    char buffer[128];
    switch (ship.location_type) {
        case SHIP_INTERSTELLAR:
        case SHIP_INSYSTEM:
            // Fuel is held in hundredths: 1234 shows as "Fuel: 12.34".
            snprintf(buffer, sizeof buffer, "Fuel: %.2f", ship.fuel / 100.0);
            return buffer;
        case SHIP_CLOSE_ORBIT:
        case SHIP_DOCKED: {
            const auto* starport = model.starports.find(ship.system_center_locator.c_str());
            // When no starport is found at the centre locator, the detail stays empty.
            return starport ? starport->printable_name() : std::string();
        }
        case SHIP_MINING:
            snprintf(buffer, sizeof buffer, "At location: %d, %d, depth %d", ship.spider_x, ship.spider_y,
                     ship.spider_depth);
            return buffer;
        case SHIP_LANDED:
            snprintf(buffer, sizeof buffer, "Ship at location: %d, %d", ship.landed_x, ship.landed_y);
            return buffer;
        default:
            return std::string();
    }
}

}  // namespace

int orbit_zone_count(const Body& center, double ship_x, double ship_y) {
    const Body* child = center.first_child;
    if (!child)
        return 0;
    const double d = distance(ship_x, ship_y, center.pos_x, center.pos_y);
    // p starts at half the first orbit radius, so the first orbit's threshold is sqrt(m * m / 2).
    double p = distance(child->pos_x, child->pos_y, center.pos_x, center.pos_y) / 2;
    int n = 0;
    // With orbits at 10, 20 and 40, the thresholds are sqrt(10 * 5) ≈ 7.1, sqrt(20 * 10) ≈ 14.1
    // and sqrt(40 * 20) ≈ 28.3, so a ship 15 from the centre gets 2. Counting stops at the first
    // threshold the ship has not reached.
    for (; child; child = child->next_sibling) {
        const double m = distance(child->pos_x, child->pos_y, center.pos_x, center.pos_y);
        if (std::sqrt(m * p) > d)
            break;
        p = m;
        n++;
    }
    return n;
}

std::string location_text(const game_model& model) {
    // A crew member on no ship takes precedence over any ship.
    if (const personnel_entry_base* crew = disembarked_crew(model))
        return "System " + crew->location.display_text();
    if (const DisplayShip* ship = shown_ship(model))
        return ship_location_text(model, *ship);
    return "Unknown Location";
}

status_bar_text compute_status_bar_text(const game_model& model) {
    status_bar_text text;
    const DisplayShip* ship = shown_ship(model);
    const personnel_entry_base* crew = disembarked_crew(model);
    // With neither a ship nor a crew member, the default has has_ship false and every text empty.
    if (!ship && !crew)
        return text;
    text.has_ship = ship != nullptr;
    if (ship)
        text.ship = std::string("Ship: ") + ship->display_name();
    text.location = location_text(model);
    if (crew) {
        text.state = "Disembarked";
        const auto* starport = model.starports.find(crew->location);
        if (starport)
            text.detail = starport->printable_name();
        text.has_crew_line = true;
        text.crew = "Crew Member: " + crew->display_name;
        // The room text is set only for a room index that lies inside the starport.
        if (starport && crew->room >= 0 && crew->room < starport->rooms_size())
            text.room = starport->rooms(crew->room).short_desc();
    } else {
        // ship is non-null here, because the early return covers the case with neither.
        text.state = ship_location_name(ship->location_type);
        text.detail = state_detail(model, *ship);
    }
    return text;
}
