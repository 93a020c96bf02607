/*
 * Maps the game model to the scanner display that shows the player's situation: a controlled crew
 * member means the starport display, otherwise the controlled ship's location type picks one. Both
 * public choosers share one private function and differ only in whether a missing ship is logged,
 * and scanner_display_name turns each display into a readable name.
 */
#include "displays/scanner_display_choice.h"

#include "foundation/log.h"
#include "game/game_model.h"

namespace {

scanner_display choose(const game_model& model, bool log_bad_state) {
    // The crew member is checked first, so the starport display wins even while a ship is also
    // controlled.
    if (model.crew.controlled_crew())
        return scanner_display::starport;
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship) {
        if (log_bad_state && log_level >= 1)
            log_printf("main_scanner_window::update() - bad state, s == NULL\n");
        return scanner_display::none;
    }
    switch (ship->location_type) {
        case SHIP_INTERSTELLAR:
            return scanner_display::interstellar;
        case SHIP_INSYSTEM:
        // In-system, close-orbit and docked ships all share the close-orbit display.
        case SHIP_CLOSE_ORBIT:
        case SHIP_DOCKED:
            return scanner_display::close_orbit;
        case SHIP_MINING:
            return scanner_display::mining_spider;
        case SHIP_LANDED:
            return scanner_display::landed_surface;
        // Any other location type gives none, and without a log line, unlike a missing ship.
        default:
            return scanner_display::none;
    }
}

}  // namespace

scanner_display choose_scanner_display(const game_model& model) {
    return choose(model, true);
}

scanner_display zoom_target(const game_model& model) {
    return choose(model, false);
}

const char* scanner_display_name(scanner_display display) {
    switch (display) {
        case scanner_display::mining_spider:
            return "mining spider";
        case scanner_display::landed_surface:
            return "landed surface";
        case scanner_display::close_orbit:
            return "close orbit";
        case scanner_display::starport:
            return "starport";
        case scanner_display::interstellar:
            return "interstellar";
        case scanner_display::none:
            // none breaks out to the shared return below, as would any value outside the
            // enumerators.
            break;
    }
    return "none";
}
