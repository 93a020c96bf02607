#pragma once
// The two course packets the client sends for the controlled ship: between the stars to a point of
// the map, and inside a system to one of its bodies. The star map, the close-orbit display and the
// spoken scanner all send them through here.

class Body;
class game_model;
class game_server_port;

// "set_interstellar_course" to (x, y) for the controlled ship. False without a ship, a port or a
// finite point, or when the packet was not sent.
bool send_interstellar_course(const game_model& model, game_server_port* port, double x, double y);

// "set_insystem_course" to `target` for the controlled ship. False without a ship or a port, or when
// the packet was not sent (logged at level 1).
bool send_insystem_course(const game_model& model, game_server_port* port, const Body& target);
