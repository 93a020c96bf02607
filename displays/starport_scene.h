#pragma once
// One frame of the starport display as a plan: the controlled crew member's starport as a floor plan
// of square or hexagonal rooms (floors in the room type's colour, walls half a room high with doorways
// where exits lead), the camera that follows the crew member from room to room, and the crew marker.
// The GL window carries the plan out; the tests read it.
//
// Rooms far outside the camera's view are left out of the plan, so a starport of ten thousand rooms
// costs what the few dozen on screen cost.

#include <cstdint>
#include <string>
#include <vector>

#include "displays/close_orbit_scene.h"
#include "game/star_colors.h"
#include "widgets/core/velk_gl_camera.h"

class game_model;
struct crew_view_position;
namespace qvclient_rpc {
class starport_data;
}

constexpr double STARPORT_START_DISTANCE = 1000.0;

// The fixed figures of a starport frame, which the GL window applies as they are.
struct starport_gl_setup {
    double fov_degrees = 45;
    float line_width = 1.5f;
    float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    // Three white point lights high above the plan, from three sides.
    float light_positions[3][4] = {
        {1000000, 2000000, 1000000, 1}, {2000000, -1000000, 1000000, 1}, {-1000000, 0, 1000000, 1}};
    float light_diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    // The crew marker is drawn under the same lights as the walls.
    bool marker_lit = true;
    // Near and far clip planes for a camera `distance` above the plan.
    static double near_plane(double distance);
    static double far_plane(double distance) { return 2 * distance; }
};

// Zoom in divides by 1.26 unless the distance is already 1 or less; zoom out multiplies by 1.26
// (up to a distance where nothing can be seen any more, so the number stays finite).
double starport_zoom_in(double distance);
double starport_zoom_out(double distance);

// The camera distance for a width x height view at which the whole floor plan, with a room's
// margin, fits around the room the camera looks at (45-degree field of view); never closer than
// two rooms.
double starport_fit_distance(const qvclient_rpc::starport_data& starport, int room, int width, int height);

// The starport camera's distance: where the whole port fits when a crew member first looks at a
// starport, then wherever the player zooms it, until the crew member or the starport changes.
class starport_camera_distance {
  public:
    double distance() const { return distance_; }
    void zoom_in() { distance_ = starport_zoom_in(distance_); }
    void zoom_out() { distance_ = starport_zoom_out(distance_); }
    // Before each frame: fits the distance when the controlled crew member or their starport is
    // another than at the last fit.
    void fit_new_starport(game_model& model, int width, int height);

  private:
    double distance_ = STARPORT_START_DISTANCE;
    std::string fitted_for_;  // crew id and starport location of the last fit
};

// One paint's step of the camera towards the room at (room_x, room_y): within 0.15 room sizes at once,
// beyond that closing 15 % of the rest.
void follow_room(crew_view_position& view, double room_x, double room_y, double room_size);

// The floor colour of a room type (type 0 at a quarter), in 0..1.
gl_color room_floor_color(int room_type);

// A wall piece from p to q on the floor: the box around it, `thickness` wide, extended by a quarter of
// the thickness beyond both ends, from the floor to `wall_height`.
struct wall_box {
    velk_gl_vector corners[4];       // floor corners, counter-clockwise seen from above
    velk_gl_vector side_normals[4];  // outward normal of the side from corner i to corner i + 1
    double height = 0;
};
// False (with "Error in set_normal(), zero distance." at level 1) when p equals q.
bool make_wall_box(velk_gl_vector p, velk_gl_vector q, double thickness, double height, wall_box* out);

struct room_plan {
    int index = 0;
    std::vector<velk_gl_vector> floor;  // the polygon at z = 0
    gl_color floor_color;
    std::vector<wall_box> walls;
};

// The floor and walls of one room of the starport.
room_plan plan_room(const qvclient_rpc::starport_data& starport, int index);

struct starport_frame {
    bool drawn = false;  // false: the frame stays cleared to black; `notes` say why
    std::vector<frame_note> notes;
    double view_x = 0, view_y = 0, distance = 0;
    double room_size = 0;
    bool hex_layout = false;
    std::vector<room_plan> rooms;
    int rooms_left_out = 0;
    std::vector<velk_gl_vector> white_marker;  // line pairs: the plus at half a room's height
    std::vector<velk_gl_vector> black_marker;  // line pairs: the X at a quarter
};

// What a starport frame shows besides the starport's rooms (a change to those reaches the display
// through the scanner window's update): the same inputs as at the last paint, with the camera already
// at the crew member's room, draw the same picture, so the repaint timer may skip the frame.
struct starport_frame_inputs {
    int32_t crew_id = 0;
    const void* starport = nullptr;
    int rooms = 0, room = 0;
    double view_x = 0, view_y = 0, distance = 0;
    int width = 0, height = 0;
    bool operator==(const starport_frame_inputs&) const = default;
};
// False while the camera still moves (or there is nothing to draw); the inputs are filled otherwise.
bool starport_camera_at_rest(game_model& model, double camera_distance, int width, int height,
                             starport_frame_inputs* out);

// Moves the crew member's camera position one step (the model's crew_view_position) and plans the
// frame for a width x height display.
starport_frame plan_starport_frame(game_model& model, double camera_distance, int width, int height);
