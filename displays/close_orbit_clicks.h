#pragma once
// What a click in the close-orbit display sends: in in-system travel a left click on a body scans it
// ("scan N", carrying the tab id so its output comes back to that tab), a right click sets the course
// to it. Anything else sends nothing.

#include <string_view>

class game_model;
class game_server_port;

// Both log their click line at level 2 and return whether a packet went out.
bool close_orbit_left_click(game_model& model, game_server_port* port, std::string_view command_context,
                            int mx, int my, int width, int height);
bool close_orbit_right_click(game_model& model, game_server_port* port, int mx, int my, int width,
                             int height);
