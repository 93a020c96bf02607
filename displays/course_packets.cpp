/*
 * Builds the two course packets for the controlled ship and sends them through the server port: a
 * ship_data message carrying the ship id plus either an interstellar point or the target body's
 * location text.
 */
#include "displays/course_packets.h"

#include <cmath>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"

bool send_interstellar_course(const game_model& model, game_server_port* port, double x, double y) {
    const DisplayShip* ship = model.ships.controlled_ship();
    // The point is checked for finiteness first, so a NaN or infinite position sends nothing.
    if (!ship || !std::isfinite(x) || !std::isfinite(y) || !port)
        return false;
    qvclient_rpc::ship_data course;
    course.set_ship_id(ship->ship_id);
    course.set_interstellar_x(x);
    course.set_interstellar_y(y);
    return port->send_game_packet("set_interstellar_course", course);
}

bool send_insystem_course(const game_model& model, game_server_port* port, const Body& target) {
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship || !port)
        return false;
    qvclient_rpc::ship_data course;
    course.set_ship_id(ship->ship_id);
    course.set_system_center_locator(target.location.text());
    if (port->send_game_packet("set_insystem_course", course))
        return true;
    // Only the in-system send logs its failure; the interstellar send returns false silently.
    if (log_level >= 1)
        log_printf("Error in send_insystem_course(), course not sent, not connected.\n");
    return false;
}
