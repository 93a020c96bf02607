/*
 * Turns clicks in the close-orbit display into server commands. Both handlers find the body
 * through body_under_pointer, which answers only while the controlled ship travels in its system
 * and its centre body is known. A left click then sends "scan N" with scan_index's number; a right
 * click hands the body to send_insystem_course.
 */
#include "displays/close_orbit_clicks.h"

#include <string>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/close_orbit_camera.h"
#include "displays/course_packets.h"
#include "displays/scanner_tab_state.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"

namespace {

// The body under the pointer while the controlled ship travels in its system, or null.
const Body* body_under_pointer(game_model& model, int mx, int my, int width, int height) {
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship || ship->location_type != SHIP_INSYSTEM)
        return nullptr;
    const Body* centre = model.bodies.find(ship->system_center_locator.c_str());
    return centre ? pick_body(*centre, *ship, mx, my, width, height) : nullptr;
}

}  // namespace

bool close_orbit_left_click(game_model& model, game_server_port* port, std::string_view command_context,
                            int mx, int my, int width, int height) {
    if (log_level >= 2)
        log_printf("close_orbit_display::mouse_event_handler() - left click\n");
    // With no tab id to carry, the click sends nothing and does no picking.
    if (command_context.empty())
        return false;
    const Body* picked = body_under_pointer(model, mx, my, width, height);
    if (!picked)
        return false;
    // A body was found, so the ship and its centre exist; the lookups are repeated to get the
    // centre that scan_index needs.
    const DisplayShip* ship = model.ships.controlled_ship();
    const Body* centre = model.bodies.find(ship->system_center_locator.c_str());
    const int n = scan_index(*centre, *picked);
    if (n < 0)
        return false;
    return send_game_command(port, "scan " + std::to_string(n), command_context);
}

bool close_orbit_right_click(game_model& model, game_server_port* port, int mx, int my, int width,
                             int height) {
    if (log_level >= 2)
        log_printf("close_orbit_display::mouse_event_handler() - right click\n");
    const Body* picked = body_under_pointer(model, mx, my, width, height);
    // Sends a course to the picked body; with nothing under the pointer it returns false and sends
    // nothing.
    return picked && send_insystem_course(model, port, *picked);
}
