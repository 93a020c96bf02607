#pragma once
// One frame of the close-orbit display as a plan: the camera, then level by level (outermost ancestor
// first, each with its own depth range) the orbits, the planets with their lights and level of detail,
// the influence circle, and last the ship marker and the hover brackets. The GL window carries the plan
// out; the tests read it.
//
// Planning a frame asks the server once for the surface of each body it would draw that has no globe
// yet (that is the only thing it changes in the model, besides building globes).

#include <cstdint>
#include <string>
#include <vector>

#include "displays/close_orbit_camera.h"
#include "displays/planet_lights.h"

class Body;
class gl_mesh;
class game_model;

struct scene_lines {
    std::vector<velk_gl_vector> points;  // camera-relative
    gl_color color;
    bool loop = false;  // a closed line through every point; otherwise separate segments in pairs
};

enum class planet_look { none, point, globe };

struct scene_planet {
    const Body* body = nullptr;
    planet_lighting lighting;
    velk_gl_vector at;  // camera-relative centre
    double apparent_size = 0;
    planet_look look = planet_look::none;  // none: lights set, nothing drawn (no spin period)
    const gl_mesh* globe = nullptr;
    int layer = -1;
    float point_size = 0;
    gl_color point_color;
    bool axis = false;  // the white rotation axis, 1.5 radii each way
};

struct scene_level {
    const Body* body = nullptr;
    double near_plane = 0, far_plane = 0;
    std::vector<scene_lines> orbits;     // mode 2
    std::vector<scene_planet> planets;   // the children, then the level's own body
    std::vector<scene_lines> influence;  // mode 2
};

// A log line a frame asks for, with the debug level from which it is written.
struct frame_note {
    int level = 1;
    std::string text;
};

// Writes a frame's notes to the log (each from its level) when they differ from the last frame's, so
// a display that stays in the same trouble does not add twenty lines a second.
class frame_note_log {
  public:
    void write(const std::vector<frame_note>& notes);

  private:
    std::vector<std::string> last_;
};

struct close_orbit_frame {
    bool drawn = false;  // false: the frame stays cleared to black; `notes` say why
    std::vector<frame_note> notes;
    int mode = ORBIT_MODE_BAD;
    double fov = 90;
    close_orbit_camera camera;
    const Body* centre = nullptr;
    const Body* hovered = nullptr;
    std::vector<scene_level> levels;
    std::vector<scene_lines> overlay;  // white: ship marker, hover brackets
};

struct close_orbit_view {
    int width = 1, height = 1;
    double view_scale = 1.0;
    uint64_t clock_ms = 0;
    bool mouse_inside = false;
    int mouse_x = -1, mouse_y = -1;
};

close_orbit_frame plan_close_orbit_frame(game_model& model, const close_orbit_view& view);

// A digest of everything a frame draws (camera, depth ranges, lights, planets, lines). In in-system
// travel the camera does not turn, so a repaint whose plan has the digest of the last painted frame
// would draw the same picture and can be skipped.
uint64_t close_orbit_frame_digest(const close_orbit_frame& frame);

// Depth range of a level: over each drawn child other than `skip`, d +- 1.6 radii from the camera; the
// level's own body pulls the near plane in to at most its own near side (but not closer than a tenth of
// its radius), then the near plane is halved. A near plane that comes out at zero or below (a body
// around the camera) is moved out to a millionth of the far plane, since a perspective needs it positive.
void level_depth_range(const Body& level, const Body* skip, velk_gl_vector camera, double* near_plane,
                       double* far_plane);
