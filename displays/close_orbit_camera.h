#pragma once
// Where the close-orbit display's camera is and what it looks at, and which body lies under the
// pointer, worked out without OpenGL so that the tests call it with numbers.
//
// The display draws camera-relative: the eye stays at the origin and a world point p is drawn at
// p - camera. Bodies lie in the plane z = 0. Three views follow the controlled ship's location type:
// close orbit (mode 0, the camera circles the centre body once every 65.536 s), docked (mode 1, close
// in, the body off to one side) and in-system travel (mode 2, looking straight down from a height that
// grows with the ship's distance from the centre body).

#include <cstdint>
#include <vector>

#include "game/star_colors.h"
#include "widgets/core/velk_gl_camera.h"

class Body;
class DisplayShip;

constexpr int ORBIT_MODE_CLOSE = 0;
constexpr int ORBIT_MODE_DOCKED = 1;
constexpr int ORBIT_MODE_INSYSTEM = 2;
constexpr int ORBIT_MODE_BAD = -1;

// 3 -> 0, 4 -> 1, 2 -> 2; any other location type -> -1.
int close_orbit_mode(int location_type);
// 90 degrees for mode 0, 60 for mode 1, 11.42 for mode 2, 90 for any other.
double close_orbit_fov(int mode);
// The camera's turn in degrees: (clock_ms mod 65536) * 0.0054931640625.
double close_orbit_turn_degrees(uint64_t clock_ms);

// Zoom in divides the view scale by 1.3, zoom out multiplies it; beyond 1e-12 and 1e12 the scale no
// longer changes the picture, and it stays a finite number.
constexpr double CLOSE_ORBIT_ZOOM_STEP = 1.3;
double close_orbit_zoom_in(double view_scale);
double close_orbit_zoom_out(double view_scale);

// Mode 0's distance factor u = max(1.5, v * view_scale), v from the body radius R.
double close_orbit_distance_factor(double radius, double view_scale);

// Mode 2's camera height above the centre body for a ship at (ship_x, ship_y). Inputs that make no
// logarithm (a zero or negative influence radius) count as 1.
double insystem_camera_height(const Body& centre, double ship_x, double ship_y);

struct close_orbit_camera {
    bool placed = false;  // false in a bad mode: the camera stays at the origin, the target is untouched
    velk_gl_vector position;
    velk_gl_vector target;  // camera-relative (the eye is at the origin)
    velk_gl_vector up;
    double height = 0;  // mode 2's cz, also the scale of the ship marker and the hover brackets
};

close_orbit_camera place_close_orbit_camera(int mode, const Body& centre, const DisplayShip& ship,
                                            double view_scale, uint64_t clock_ms);

// A body is drawn, lit and picked only with a finite position and a finite radius above zero.
bool body_is_drawable(const Body& body);

// The world point under the pointer (mx, my) of a width x height display looking down from height
// `camera_height` over the centre body.
velk_gl_vector insystem_pointer_point(const Body& centre, double camera_height, int mx, int my, int width,
                                      int height);
// Among the centre body and its children, the one nearest the point under the pointer (the first found
// wins a tie, the centre first), if its squared distance is at most e * e / 64; else null.
const Body* pick_body(const Body& centre, const DisplayShip& ship, int mx, int my, int width, int height);
// What "scan N" names: 0 for the centre body, else the body's 1-based place among its parent's
// children in orbit order; -1 when the body is neither.
int scan_index(const Body& centre, const Body& picked);

// White line pairs (GL_LINES order) at z = 0, camera-relative.
std::vector<velk_gl_vector> ship_marker_lines(velk_gl_vector at, double size, double heading_degrees);
std::vector<velk_gl_vector> hover_bracket_lines(velk_gl_vector at, double camera_height);
