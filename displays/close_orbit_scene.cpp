/*
 * Plans one close-orbit frame without touching OpenGL. plan_close_orbit_frame checks the ship and
 * centre body, then places the camera; lights and every later position are computed relative to
 * that camera. frame_planner::plan_level then appends scene_levels, recursing to ancestors first
 * outside in-system travel. The planner's shared sources vector is filled before planning starts,
 * because plan_planet lights each planet from it. frame_note_log throttles the frame's notes in
 * the log. close_orbit_frame_digest hashes the finished plan so that an identical repaint can be
 * recognised.
 */
#include "displays/close_orbit_scene.h"

#include <cmath>
#include <cstdio>

#include "displays/globe_detail.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/gl_mesh.h"

namespace {

constexpr int ORBIT_POINTS = 90;

// Bodies always lie in z = 0, so only the camera's own height gives the z offset.
velk_gl_vector relative(const Body& body, velk_gl_vector camera) {
    return {body.pos_x - camera.x, body.pos_y - camera.y, 0.0 - camera.z};
}

double length(velk_gl_vector v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A closed line of 90 points from `start`, turned about `centre` 4 degrees per point.
scene_lines orbit_figure(double start_x, double start_y, const Body& centre, velk_gl_vector camera,
                         gl_color color) {
    scene_lines orbit;
    orbit.loop = true;
    orbit.color = color;
    const double rx = start_x - centre.pos_x, ry = start_y - centre.pos_y;
    for (int i = 0; i < ORBIT_POINTS; i++) {
        // 90 steps of 4 degrees reach 356 degrees, and loop = true closes the figure. The result
        // is a circle of radius |start - centre|: a child at (110, 0) around a centre at (100, 0)
        // gives radius 10.
        const double a = i * 4.0 * M_PI / 180.0;
        const double x = centre.pos_x + rx * std::cos(a) - ry * std::sin(a);
        const double y = centre.pos_y + rx * std::sin(a) + ry * std::cos(a);
        orbit.points.push_back({x - camera.x, y - camera.y, 0.0 - camera.z});
    }
    return orbit;
}

class frame_planner {
  public:
    frame_planner(game_model& model, const close_orbit_view& view, close_orbit_frame& frame)
        : model_(model), view_(view), frame_(frame) {}

    void plan_level(const Body& level, const Body* skip);
    void note(int level, const char* text) { frame_.notes.push_back({level, text}); }

    std::vector<light_source> sources;

  private:
    bool plan_planet(const Body& planet, scene_planet* out);

    game_model& model_;
    const close_orbit_view& view_;
    close_orbit_frame& frame_;
};

bool frame_planner::plan_planet(const Body& planet, scene_planet* out) {
    Body* body = const_cast<Body*>(&planet);
    const gl_mesh* globe = model_.bodies.get_globe(body);
    // With no globe yet, this asks for the surface and returns false, so the planet is left out of
    // this frame entirely, lights included.
    if (!globe) {
        model_.bodies.ensure_surface(body);
        return false;
    }
    const velk_gl_vector camera = frame_.camera.position;
    out->body = &planet;
    out->lighting = light_planet(planet, sources, camera);
    out->at = relative(planet, camera);
    velk_gl_camera eye;
    eye.eye = {0, 0, 0};
    eye.fov = frame_.fov;
    // apparent_size is the planet's diameter in pixels across the view's width, seen from an eye
    // at the origin with this frame's field of view.
    out->apparent_size = eye.apparent_size_pixels(out->at, 2.0 * planet.radius, view_.width);
    // The negated test also catches a NaN period.
    if (!(planet.rotation_period > 0.0)) {
        note(2, "Error in gl_render_planet(), bogus rotation time?\n");
        return true;  // the lights are set, nothing is drawn
    }
    const double z = out->apparent_size;
    // In-system, a planet up to 4 px wide becomes a 4 px point; otherwise the cut-off and the
    // point size are both 1.5. For example, in-system z = 3 gives a 4 px point, z = 5 gives q =
    // 1.5 and a globe, and close orbit with z = 1 gives a 1.5 px point.
    const float q = frame_.mode == ORBIT_MODE_INSYSTEM && z <= 4.0 ? 4.0f : 1.5f;
    if (z <= q) {
        out->look = planet_look::point;
        out->point_size = q;
        out->point_color = globe_point_color(*globe);
        return true;
    }
    out->layer = choose_globe_layer(*globe, z);
    // A negative layer leaves look at none, so the planet's lights are set but nothing is drawn.
    if (out->layer < 0)
        return true;
    out->look = planet_look::globe;
    out->globe = globe;
    // The rotation axis is drawn only outside in-system travel, and only once the globe is wider
    // than 8 px.
    out->axis = frame_.mode != ORBIT_MODE_INSYSTEM && z > 8.0;
    return true;
}

void frame_planner::plan_level(const Body& level, const Body* skip) {
    if (!body_is_drawable(level))
        return;
    // Outside in-system travel, each ancestor is planned first with this level as its skip. Levels
    // therefore come out outermost first, and each body appears only in its own level rather than
    // again as its parent's child.
    if (frame_.mode != ORBIT_MODE_INSYSTEM && level.parent)
        plan_level(*level.parent, &level);
    const velk_gl_vector camera = frame_.camera.position;
    scene_level out;
    out.body = &level;
    level_depth_range(level, skip, camera, &out.near_plane, &out.far_plane);
    const bool insystem = frame_.mode == ORBIT_MODE_INSYSTEM;
    for (const Body* child = level.first_child; child; child = child->next_sibling) {
        if (child == skip || !body_is_drawable(*child))
            continue;
        if (insystem) {
            gl_color color;
            child->get_insystem_gl_color_dimmed(&color);
            // The orbit circle passes through the child's current position and is centred on the
            // level body.
            out.orbits.push_back(orbit_figure(child->pos_x, child->pos_y, level, camera, color));
        }
        scene_planet planet;
        if (plan_planet(*child, &planet))
            out.planets.push_back(planet);
    }
    scene_planet own;
    // The level's own body is planned after its children, so it comes last in planets.
    if (plan_planet(level, &own))
        out.planets.push_back(own);
    // Starting at (x + influence_radius, y) makes the circle's radius the influence radius; an
    // infinite or NaN radius draws no circle.
    if (insystem && std::isfinite(level.influence_radius))
        out.influence.push_back(orbit_figure(level.pos_x + level.influence_radius, level.pos_y, level, camera,
                                             gl_color{0.5f, 0, 0}));
    frame_.levels.push_back(std::move(out));
}

}  // namespace

void level_depth_range(const Body& level, const Body* skip, velk_gl_vector camera, double* near_plane,
                       double* far_plane) {
    // near starts at 1e20 and far at 0, so the first drawable child sets both.
    double near = 1e20, far = 0;
    for (const Body* child = level.first_child; child; child = child->next_sibling) {
        if (child == skip || !body_is_drawable(*child))
            continue;
        const double d = length(relative(*child, camera)), e = 1.6 * child->radius;
        near = std::min(near, d - e);
        far = std::max(far, d + e);
    }
    const double d = length(relative(level, camera)), e = 1.6 * level.radius;
    // For an own body of radius 10 at distance 100 with no children: near = max(1, 84) * 0.5 = 42
    // and far = 116. With the camera 5 units from its centre, max(1, -11) = 1 gives near = 0.5.
    near = std::min(std::max(0.1 * level.radius, d - e), near) * 0.5;
    far = std::max(d + e, far);
    if (!(near > 0.0))
        near = far * 1e-6;
    *near_plane = near;
    *far_plane = far;
}

close_orbit_frame plan_close_orbit_frame(game_model& model, const close_orbit_view& view) {
    close_orbit_frame frame;
    frame_planner planner(model, view, frame);
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship) {
        planner.note(1, "Error in close_orbit_display::repaint_dc(), no ship?\n");
        return frame;
    }
    // Each failed check below leaves drawn false and returns with one note explaining why.
    Body* centre = model.bodies.find(ship->system_center_locator.c_str());
    if (!centre) {
        planner.note(1, "No center body for insystem display\n");
        return frame;
    }
    if (!body_is_drawable(*centre)) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "Error in close_orbit_display::repaint_dc(), center body '%.60s' has radius %g at (%g, %g); "
            "not drawn.\n",
            ship->system_center_locator.c_str(), centre->radius, centre->pos_x, centre->pos_y);
        planner.note(1, text);
        return frame;
    }
    frame.centre = centre;
    if (view.mouse_inside && ship->location_type == SHIP_INSYSTEM)
        frame.hovered = pick_body(*centre, *ship, view.mouse_x, view.mouse_y, view.width, view.height);
    model.bodies.get_globe(centre);
    frame.mode = close_orbit_mode(ship->location_type);
    if (frame.mode == ORBIT_MODE_BAD)
        planner.note(1, "Error in close_orbit_display::repaint_dc(), got bad display mode.\n");
    frame.fov = close_orbit_fov(frame.mode);
    // The camera must come first, since every later position in the frame is taken relative to it.
    frame.camera = place_close_orbit_camera(frame.mode, *centre, *ship, view.view_scale, view.clock_ms);
    if (!frame.camera.placed) {
        char text[96];
        std::snprintf(text, sizeof text, "Error in gl_draw_system(), bad render mode %d.\n", frame.mode);
        planner.note(1, text);
        return frame;  // nothing sensible to look at from the origin
    }
    frame.drawn = true;
    planner.sources = collect_light_sources(*centre);
    // Walks from the centre up through its ancestors and requests a surface for each one without a
    // globe; outside in-system travel these are the bodies plan_level draws as levels.
    for (Body* body = centre; body; body = body->parent) {
        const planet_surface* surface = body->surface();
        if (!surface || !surface->globe)
            model.bodies.ensure_surface(body);
    }
    planner.plan_level(*centre, nullptr);
    const double cz = frame.camera.height;
    if (frame.mode == ORBIT_MODE_INSYSTEM) {
        const velk_gl_vector at{ship->insystem_x - frame.camera.position.x,
                                ship->insystem_y - frame.camera.position.y, -frame.camera.position.z};
        // The marker is 0.25% of the camera height across, so its screen size stays fixed at any
        // height.
        frame.overlay.push_back(
            {ship_marker_lines(at, cz * 0.0025, ship->heading), gl_color{1, 1, 1}, false});
    }
    if (frame.hovered)
        frame.overlay.push_back({hover_bracket_lines(relative(*frame.hovered, frame.camera.position), cz),
                                 gl_color{1, 1, 1}, false});
    return frame;
}

void frame_note_log::write(const std::vector<frame_note>& notes) {
    std::vector<std::string> texts;
    for (const frame_note& note : notes) texts.push_back(note.text);
    // Only the texts are compared: the same lines at different levels count as unchanged. An empty
    // frame resets last_, so the next trouble is logged again.
    if (texts == last_)
        return;
    last_ = std::move(texts);
    for (const frame_note& note : notes)
        if (log_level >= note.level)
            log_printf("%s", note.text.c_str());
}

namespace {

class digest {
  public:
    template <class T>
    void add(const T& value) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        // Each raw byte is XORed in and then multiplied, so pointer values and floating-point bit
        // patterns count; 0.0 and -0.0 give different digests.
        for (size_t i = 0; i < sizeof value; i++) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
    }
    void add(const velk_gl_vector& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const gl_color& c) {
        add(c.r);
        add(c.g);
        add(c.b);
    }
    void add(const scene_lines& lines) {
        add(lines.color);
        add(lines.loop);
        // Hashing the count first keeps two lists whose points run together from hashing alike.
        add(lines.points.size());
        for (const velk_gl_vector& p : lines.points) add(p);
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace

uint64_t close_orbit_frame_digest(const close_orbit_frame& frame) {
    digest d;
    d.add(frame.drawn);
    d.add(frame.mode);
    d.add(frame.fov);
    d.add(frame.camera.position);
    d.add(frame.camera.target);
    d.add(frame.camera.up);
    for (const scene_level& level : frame.levels) {
        d.add(level.near_plane);
        d.add(level.far_plane);
        for (const scene_lines& lines : level.orbits) d.add(lines);
        for (const scene_lines& lines : level.influence) d.add(lines);
        for (const scene_planet& planet : level.planets) {
            // The body's address is hashed, so a different Body object at the same place changes
            // the digest.
            d.add(planet.body);
            d.add(planet.body->axial_tilt);
            d.add(planet.at);
            d.add(planet.look);
            // A globe is hashed through its serial(), and a missing globe adds 0.
            d.add(planet.globe ? planet.globe->serial() : 0);
            d.add(planet.layer);
            d.add(planet.point_size);
            d.add(planet.point_color);
            d.add(planet.axis);
            d.add(planet.lighting.apply);
            d.add(planet.lighting.ambient);
            d.add(planet.lighting.first_unused_slot);
            for (const gl_light_setting& light : planet.lighting.lights) {
                d.add(light.position);
                d.add(light.diffuse);
            }
        }
    }
    // Notes, centre and hovered are not hashed; a change of hover shows up through the bracket
    // lines in overlay.
    for (const scene_lines& lines : frame.overlay) d.add(lines);
    return d.value();
}
