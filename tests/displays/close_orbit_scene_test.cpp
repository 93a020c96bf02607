// The close-orbit display's arithmetic without OpenGL: camera per mode, depth ranges, level of detail,
// lights, picking, and whole frames planned from a model.
#include <cmath>
#include <string>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "displays/close_orbit_clicks.h"
#include "displays/close_orbit_scene.h"
#include "displays/globe_detail.h"
#include "game/body.h"
#include "tests/displays/scene_test_support.h"

namespace {

class close_orbit_test : public scene_fixture {
  protected:
    // A G star at the centre, a planet at 1e11 m with a moon, and a second planet at 2e11 m.
    void small_system() {
        body({"u1 3 4", 1, 0, 0, 7e8, 5800, 3.8e26, 1e13});
        body({"u1 3 4 1", 2, 1e11, 0, 6e6, 290, 0, 1e9, 1e11});
        body({"u1 3 4 1 1", 2, 1e11, 4e8, 1.7e6, 250, 0, 6e7, 4e8});
        body({"u1 3 4 2", 2, 0, 2e11, 3e6, 200, 0, 1e9, 2e11});
    }
};

const double tan_571 = std::tan(5.71 * M_PI / 180.0);

}  // namespace

TEST_F(close_orbit_test, modes_and_fields_of_view_follow_the_location_type) {
    const struct {
        int location_type, mode;
        double fov;
    } cases[] = {{3, 0, 90}, {4, 1, 60}, {2, 2, 11.42}, {1, -1, 90}, {5, -1, 90}, {0, -1, 90}};
    for (const auto& c : cases) {
        EXPECT_EQ(close_orbit_mode(c.location_type), c.mode) << c.location_type;
        EXPECT_DOUBLE_EQ(close_orbit_fov(c.mode), c.fov) << c.location_type;
    }
    EXPECT_DOUBLE_EQ(close_orbit_turn_degrees(0), 0.0);
    EXPECT_DOUBLE_EQ(close_orbit_turn_degrees(16384), 90.0);
    EXPECT_DOUBLE_EQ(close_orbit_turn_degrees(65536 + 32768), 180.0);
}

TEST_F(close_orbit_test, camera_distance_per_mode_and_scale) {
    const struct {
        double radius, scale, factor;
    } cases[] = {
        {6e6, 1.0, 2500000.0 / 6e6 + 1.8},    // large body: v = 2.5e6 / R + 1.8
        {5e6, 1.0, 2.3},                      // at 5e6 the logarithm branch: 2 ln 1 + 2.3
        {1e6, 1.0, 2 * std::log(5.0) + 2.3},  // small body
        {1e6, 1 / 1.3, (2 * std::log(5.0) + 2.3) / 1.3},
        {6e6, 0.5, 1.5},  // zoomed in past the floor
        {6e8, 1.3 * 1.3, (2500000.0 / 6e8 + 1.8) * 1.69},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(close_orbit_distance_factor(c.radius, c.scale), c.factor, 1e-9)
            << c.radius << " " << c.scale;

    body({"u1 3 4", 2, 500, -200, 6e6});
    DisplayShip& ship = ship_at(3, "u1 3 4");
    const Body& b = *find("u1 3 4");
    const double d = (2500000.0 / 6e6 + 1.8) * 6e6;
    close_orbit_camera at0 = place_close_orbit_camera(0, b, ship, 1.0, 0);
    EXPECT_NEAR(at0.position.x, 500 + d, 1e-3);
    EXPECT_NEAR(at0.position.y, -200, 1e-3);
    EXPECT_NEAR(at0.target.x, -d, 1e-3);
    EXPECT_DOUBLE_EQ(at0.up.z, 1.0);
    close_orbit_camera quarter = place_close_orbit_camera(0, b, ship, 1.0, 16384);  // a quarter turn
    EXPECT_NEAR(quarter.position.x, 500, 1e-3);
    EXPECT_NEAR(quarter.position.y, -200 + d, 1e-3);

    // Docked: 1.2 * (R + the surface's highest point), the body off to one side.
    octahedron_template();
    qvclient_rpc::planet_surface_data data;
    data.set_body_location_string("u1 3 4");
    data.set_point_count(2);
    data.add_heights(-50);
    data.add_heights(40000);
    data.add_colors(0);
    data.add_colors(0);
    model.bodies.apply_planet_surface_data(data);
    close_orbit_camera docked = place_close_orbit_camera(1, b, ship, 5.0, 0);
    EXPECT_NEAR(docked.position.x, 500 + 1.2 * (6e6 + 40000), 1e-3);
    EXPECT_NEAR(docked.target.x, -1.2 * (6e6 + 40000), 1e-3);  // dx + dy with dy = 0
    EXPECT_NEAR(docked.target.y, 1.2 * (6e6 + 40000), 1e-3);   // dy - dx

    close_orbit_camera bad = place_close_orbit_camera(-1, b, ship, 1.0, 0);
    EXPECT_FALSE(bad.placed);
}

TEST_F(close_orbit_test, insystem_camera_height_grows_with_the_ship_distance) {
    // No children: inner influence radius 3R = 3e6; influence radius 1e9.
    body({"u1 3 4", 2, 0, 0, 1e6, 300, 0, 1e9});
    const Body& b = *find("u1 3 4");
    const double c = std::log(1e9), g = std::log(3e6);
    const struct {
        double distance, height;
    } cases[] = {
        {0, ((c - g) / std::max(3.0, c - g) * 4.8 + 2.2) * 5},  // at the centre s = 1
        {1e5, ((c - g) / (c - g) * 4.8 + 2.2) * 1e5 * 5},       // inside the inner radius: f < g
        {1e7, ((c - std::log(1e7)) / (c - g) * 4.8 + 2.2) * 1e7 * 5},
        {5e9, 2.2 * 5e9 * 5},  // beyond the influence radius
    };
    for (const auto& k : cases)
        EXPECT_NEAR(insystem_camera_height(b, k.distance, 0), k.height, k.height * 1e-12);
    DisplayShip& ship = ship_at(2, "u1 3 4", 0, 1e7);
    close_orbit_camera camera = place_close_orbit_camera(2, b, ship, 7.0, 12345);  // no scale, no turn
    EXPECT_NEAR(camera.position.z, cases[2].height, 1e-3);
    EXPECT_DOUBLE_EQ(camera.target.z, -camera.position.z);
    EXPECT_DOUBLE_EQ(camera.up.y, 1.0);
}

TEST_F(close_orbit_test, level_of_detail_takes_the_fewest_triangles_above_a_quarter_of_the_size_squared) {
    const struct {
        std::vector<int> layers;
        double size;
        int chosen;
    } cases[] = {
        {{2, 4, 8}, 0, 0},    // T = 0: the first (fewest) stays
        {{2, 4, 8}, 3, 1},    // T = 2.25: 4 is the fewest above
        {{2, 4, 8}, 5, 2},    // T = 6.25
        {{2, 4, 8}, 100, 2},  // none above T: the largest
        {{8, 2, 4}, 3, 2},    // unordered
        {{8, 2, 4}, 0.5, 1},  // T = 0.0625: 2
        {{4, 4, 8}, 3, 0},    // equal layers: the first
        {{8}, 1000, 0},
    };
    for (const auto& c : cases) {
        octahedron_template(c.layers);
        EXPECT_EQ(choose_globe_layer(*model.bodies.globe_template(), c.size), c.chosen) << c.size;
    }
    gl_mesh empty;
    EXPECT_EQ(choose_globe_layer(empty, 10), -1);
}

TEST_F(close_orbit_test, a_point_takes_the_brightest_channels_of_the_first_twelve_vertices) {
    gl_mesh globe;
    globe.set_vertex_count(14);
    globe.get_vertex(0)->r = 0.5f;
    globe.get_vertex(11)->g = 0.25f;
    globe.get_vertex(12)->b = 1.0f;  // the thirteenth does not count
    const gl_color color = globe_point_color(globe);
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.g, 0.25f);
    EXPECT_FLOAT_EQ(color.b, 0.0f);
}

TEST_F(close_orbit_test, lights_are_ranked_faint_ones_skipped_and_cut_at_eight) {
    small_system();
    Body* star = find("u1 3 4");
    Body* planet = find("u1 3 4 1");
    Body* moon = find("u1 3 4 1 1");
    const std::vector<light_source> sources = collect_light_sources(*moon);
    ASSERT_EQ(sources.size(), 1u);  // only the star shines
    EXPECT_EQ(sources[0].body, star);

    const velk_gl_vector camera{1e11, 1e7, 5e6};
    planet_lighting lit = light_planet(*planet, sources, camera);
    ASSERT_TRUE(lit.apply);
    ASSERT_EQ(lit.lights.size(), 1u);
    EXPECT_EQ(lit.first_unused_slot, 1);
    EXPECT_FLOAT_EQ(lit.lights[0].position[0], float(-1e11));
    EXPECT_FLOAT_EQ(lit.lights[0].position[1], float(-1e7));
    EXPECT_FLOAT_EQ(lit.lights[0].position[2], float(-5e6));
    EXPECT_FLOAT_EQ(lit.lights[0].position[3], 1.0f);
    gl_color sun;
    star->light_color(&sun);
    EXPECT_FLOAT_EQ(lit.lights[0].diffuse[0], sun.r);  // h = 1 for the brightest
    EXPECT_FLOAT_EQ(lit.ambient[0], 0.1f);

    // The star lights itself through the ambient term, white for a star.
    planet_lighting self = light_planet(*star, sources, camera);
    EXPECT_TRUE(self.lights.empty());
    EXPECT_EQ(self.first_unused_slot, 0);
    EXPECT_FLOAT_EQ(self.ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(self.ambient[2], 1.0f);

    // Keys 1, 1e-4 and 1e-5 of the brightest: h = 1, 1 - 0.921, and below zero (skipped). Ten equal
    // sources after them: the first seven take the remaining slots.
    std::vector<light_source> many = {{star, 1e22}, {star, 1e18}, {star, 1e17}};
    for (int i = 0; i < 10; i++) many.push_back({star, 1e22 * 0.9});
    planet_lighting cut = light_planet(*planet, many, camera);
    ASSERT_EQ(cut.lights.size(), 8u);
    EXPECT_EQ(cut.first_unused_slot, 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(cut.lights[i].slot, i);
    EXPECT_FLOAT_EQ(cut.lights[0].diffuse[0], sun.r);
    EXPECT_NEAR(cut.lights[1].diffuse[0], sun.r * (std::log(0.9) * 0.1 + 1), 1e-6);
    // The 1e-4 one ranks behind the ten, so the cut drops it; alone with the brightest it shows dimmed.
    planet_lighting two = light_planet(*planet, {{star, 1e22}, {star, 1e18}, {star, 1e17}}, camera);
    ASSERT_EQ(two.lights.size(), 2u);
    EXPECT_NEAR(two.lights[1].diffuse[0], sun.r * (std::log(1e-4) * 0.1 + 1), 1e-6);

    EXPECT_FALSE(light_planet(*planet, {}, camera).apply);  // no sources: the GL lights stay as they were
}

TEST_F(close_orbit_test, picking_takes_the_nearest_body_and_the_first_found_on_a_tie) {
    body({"u1 3 4", 2, 0, 0, 1e6, 300, 0, 1e9});
    DisplayShip& ship = ship_at(2, "u1 3 4", 0, 1e7);
    const Body& b = *find("u1 3 4");
    const double cz = insystem_camera_height(b, 0, 1e7);
    const double e = 2 * tan_571 * cz;
    // The pointer one pixel right of and below the middle looks at the centre body's position; each
    // pixel further is e / 100 in a 100 x 100 display.
    const velk_gl_vector middle = insystem_pointer_point(b, cz, 51, 51, 100, 100);
    EXPECT_NEAR(middle.x, 0, 1e-6);
    EXPECT_NEAR(middle.y, 0, 1e-6);
    EXPECT_NEAR(insystem_pointer_point(b, cz, 61, 41, 100, 100).x, e * 0.1, 1e-6);
    EXPECT_NEAR(insystem_pointer_point(b, cz, 61, 41, 100, 100).y, e * 0.1, 1e-6);
    body({"u1 3 4 1", 2, e * 0.1, 0, 1e5});
    body({"u1 3 4 2", 2, e * 0.1, 0, 1e5});  // the same place: a tie
    body({"u1 3 4 3", 2, 0, 0, 1e5});        // on the centre body: a tie with it
    const struct {
        int mx, my;
        const char* picked;
    } cases[] = {
        {61, 51, "u1 3 4 1"},                   // on bodies 1 and 2: the first in orbit order
        {59, 51, "u1 3 4 1"},                   // nearer to them than to the centre
        {51, 51, "u1 3 4"},                     // on the centre and body 3: the centre first
        {54, 51, "u1 3 4"},   {0, 0, nullptr},  // far off in a corner: nothing within e^2/64
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_body(b, ship, c.mx, c.my, 100, 100), c.picked ? find(c.picked) : nullptr) << c.mx;

    EXPECT_EQ(scan_index(b, b), 0);
    EXPECT_EQ(scan_index(b, *find("u1 3 4 2")), 2);
    EXPECT_EQ(scan_index(b, *find("u1 3 4 3")), 3);
}

TEST_F(close_orbit_test, pick_limit_is_inclusive_at_e_over_eight) {
    body({"u1 3 4", 2, 0, 0, 1e6, 300, 0, 1e9});
    DisplayShip& ship = ship_at(2, "u1 3 4", 0, 1e7);
    const Body& b = *find("u1 3 4");
    const double e = 2 * tan_571 * insystem_camera_height(b, 0, 1e7);
    // The pointer at x = e * k / 100 for pixel 51 + k; the centre body at 0.
    const struct {
        int mx;
        bool picked;
    } cases[] = {{51, true}, {51 + 12, true}, {51 + 13, false}, {51 - 12, true}, {51 - 13, false}};
    for (const auto& c : cases)
        EXPECT_EQ(pick_body(b, ship, c.mx, 51, 100, 100) != nullptr, c.picked) << c.mx;
    EXPECT_GT(e, 0);
}

TEST_F(close_orbit_test, depth_range_spans_the_children_and_the_body) {
    small_system();
    const Body& planet = *find("u1 3 4 1");
    const velk_gl_vector camera{1e11 + 2e7, 0, 0};
    double near_plane = 0, far_plane = 0;
    level_depth_range(planet, nullptr, camera, &near_plane, &far_plane);
    const double moon_d = std::hypot(2e7, 4e8);
    EXPECT_NEAR(near_plane, (2e7 - 1.6 * 6e6) * 0.5, 1e-3);
    EXPECT_NEAR(far_plane, moon_d + 1.6 * 1.7e6, 1e-3);
    // Skipping the moon: only the planet, its near side no closer than a tenth of its radius.
    level_depth_range(planet, find("u1 3 4 1 1"), {1e11 + 6.5e6, 0, 0}, &near_plane, &far_plane);
    EXPECT_NEAR(near_plane, 0.1 * 6e6 * 0.5, 1e-3);
    EXPECT_NEAR(far_plane, 6.5e6 + 1.6 * 6e6, 1e-3);
    // A child around the camera would give a near plane below zero: moved out to a millionth of far.
    level_depth_range(planet, nullptr, {1e11, 4e8, 0}, &near_plane, &far_plane);
    EXPECT_GT(near_plane, 0);
    EXPECT_NEAR(near_plane, far_plane * 1e-6, 1e-9);
}

TEST_F(close_orbit_test, a_frame_without_ship_or_centre_body_stays_black_with_its_log_line) {
    close_orbit_frame frame = plan_close_orbit_frame(model, {});
    EXPECT_FALSE(frame.drawn);
    ASSERT_EQ(frame.notes.size(), 1u);
    EXPECT_EQ(frame.notes[0].text, "Error in close_orbit_display::repaint_dc(), no ship?\n");
    ship_at(3, "u1 3 4");
    frame = plan_close_orbit_frame(model, {});
    ASSERT_EQ(frame.notes.size(), 1u);
    EXPECT_EQ(frame.notes[0].text, "No center body for insystem display\n");
    for (double radius : {0.0, -5.0, std::nan("")}) {
        body({"u1 3 4", 2, 0, 0, radius});
        frame = plan_close_orbit_frame(model, {});
        EXPECT_FALSE(frame.drawn) << radius;
        ASSERT_EQ(frame.notes.size(), 1u);
        EXPECT_NE(frame.notes[0].text.find("not drawn"), std::string::npos);
    }
    ship_at(1, "u1 3 4");
    body({"u1 3 4", 2, 0, 0, 1e6});
    frame = plan_close_orbit_frame(model, {});
    EXPECT_FALSE(frame.drawn);
    ASSERT_EQ(frame.notes.size(), 2u);
    EXPECT_EQ(frame.notes[0].text, "Error in close_orbit_display::repaint_dc(), got bad display mode.\n");
    EXPECT_EQ(frame.notes[1].text, "Error in gl_draw_system(), bad render mode -1.\n");
}

TEST_F(close_orbit_test, surfaces_are_asked_for_once_and_bodies_without_globes_are_not_drawn) {
    small_system();
    ship_at(3, "u1 3 4 1 1");
    close_orbit_view view;
    view.width = view.height = 600;
    close_orbit_frame frame = plan_close_orbit_frame(model, view);
    ASSERT_TRUE(frame.drawn);
    ASSERT_EQ(frame.levels.size(), 3u);  // star, planet, moon: outermost first
    EXPECT_EQ(frame.levels[0].body, find("u1 3 4"));
    EXPECT_EQ(frame.levels[2].body, find("u1 3 4 1 1"));
    for (const scene_level& level : frame.levels) EXPECT_TRUE(level.planets.empty());
    EXPECT_EQ(surface_requests(), 4u);  // every body drawn at some level, each once
    plan_close_orbit_frame(model, view);
    EXPECT_EQ(surface_requests(), 4u);
}

TEST_F(close_orbit_test, small_bodies_are_points_in_mode_two_and_globes_in_mode_zero) {
    octahedron_template({2, 8});
    // The apparent size is 2R * 57.3 / d * W / fov; pick d so it comes out at 3 pixels in each mode.
    const double radius = 1e6;
    body({"u1 3 4", 1, 0, 0, 7e8, 5800, 3.8e26, 1e13});
    body({"u1 3 4 1", 2, 1e11, 0, radius, 290, 0, 1e10, 1e11});
    surface("u1 3 4", 0xffff00);
    surface("u1 3 4 1", 0x2040ff);
    ship_at(2, "u1 3 4 1", 1e11, 4e9);
    close_orbit_view view;
    view.width = view.height = 600;
    close_orbit_frame frame = plan_close_orbit_frame(model, view);
    ASSERT_TRUE(frame.drawn);
    ASSERT_EQ(frame.levels.size(), 1u);  // mode 2 draws the centre's level alone
    const scene_level& level = frame.levels[0];
    ASSERT_EQ(level.planets.size(), 1u);
    const scene_planet& planet = level.planets[0];
    const double z = 2 * radius * 57.3 / frame.camera.height * 600 / 11.42;
    EXPECT_NEAR(planet.apparent_size, z, 1e-6);
    ASSERT_LE(z, 4.0);
    EXPECT_EQ(planet.look, planet_look::point);
    EXPECT_FLOAT_EQ(planet.point_size, 4.0f);
    EXPECT_FLOAT_EQ(planet.point_color.b, 1.0f);
    EXPECT_FLOAT_EQ(planet.point_color.g, float(0x40) / 255);
    EXPECT_EQ(level.influence.size(), 1u);
    EXPECT_EQ(level.influence[0].points.size(), 90u);
    EXPECT_NEAR(level.influence[0].points[0].x, 1e10, 1e-3);  // L.x + influence radius - camera x
    ASSERT_EQ(frame.overlay.size(), 1u);                      // the ship marker
    EXPECT_EQ(frame.overlay[0].points.size(), 8u);

    // Mode 0 at a distance where the planet is 3 pixels across: a globe (3 > 1.5), with no axis (3 <= 8).
    ship_at(3, "u1 3 4");
    body({"u1 3 4 1", 2, 0, 0, radius, 290, 0, 1e10, 1e11});  // moved onto the star's level
    view.view_scale = 1e-9;
    frame = plan_close_orbit_frame(model, view);
    ASSERT_TRUE(frame.drawn);
    bool found = false;
    for (const scene_level& l : frame.levels)
        for (const scene_planet& p : l.planets)
            if (p.body == find("u1 3 4 1")) {
                found = true;
                EXPECT_EQ(p.look, p.apparent_size > 1.5 ? planet_look::globe : planet_look::point);
                EXPECT_EQ(p.axis, p.apparent_size > 8);
            }
    EXPECT_TRUE(found);
}

TEST_F(close_orbit_test, mode_zero_body_three_pixels_across_is_a_globe_with_its_detail_and_axis_rules) {
    octahedron_template({2, 8});
    body({"u1 3 4", 2, 0, 0, 1e6, 290, 0, 1e9});
    surface("u1 3 4", 0x808080);
    ship_at(3, "u1 3 4");
    close_orbit_view view;
    view.width = view.height = 600;
    close_orbit_frame frame = plan_close_orbit_frame(model, view);
    ASSERT_EQ(frame.levels.size(), 1u);
    ASSERT_EQ(frame.levels[0].planets.size(), 1u);
    const scene_planet& near = frame.levels[0].planets[0];
    EXPECT_EQ(near.look, planet_look::globe);
    EXPECT_TRUE(near.axis);    // a close body is far more than 8 pixels across
    EXPECT_EQ(near.layer, 1);  // T is large: the biggest layer
    EXPECT_GT(near.apparent_size, 100);

    // Width chosen so the same body comes out at 3 pixels: a globe of the smallest layer, no axis.
    view.width = std::max(1, int(3.0 * 600 / near.apparent_size));
    frame = plan_close_orbit_frame(model, view);
    const scene_planet& small = frame.levels[0].planets[0];
    ASSERT_GT(small.apparent_size, 1.5);
    ASSERT_LE(small.apparent_size, 4.0);
    EXPECT_EQ(small.look, planet_look::globe);
    EXPECT_FALSE(small.axis);
    EXPECT_EQ(small.layer, 1);  // T = 9/4 or less: the fewest above is the 8-triangle layer
}

TEST_F(close_orbit_test, a_body_without_a_spin_period_is_lit_but_not_drawn) {
    octahedron_template();
    body_fields fields{"u1 3 4", 2, 0, 0, 1e6, 290, 0, 1e9};
    fields.rotation_period = 0;
    body(fields);
    surface("u1 3 4", 0x808080);
    ship_at(3, "u1 3 4");
    log_level = 2;
    close_orbit_frame frame = plan_close_orbit_frame(model, {});
    ASSERT_TRUE(frame.drawn);
    ASSERT_EQ(frame.levels[0].planets.size(), 1u);
    EXPECT_EQ(frame.levels[0].planets[0].look, planet_look::none);
    ASSERT_EQ(frame.notes.size(), 1u);
    EXPECT_EQ(frame.notes[0].level, 2);
    EXPECT_EQ(frame.notes[0].text, "Error in gl_render_planet(), bogus rotation time?\n");
}

TEST_F(close_orbit_test, hover_brackets_and_ship_marker_are_placed_from_the_camera_height) {
    body({"u1 3 4", 2, 0, 0, 1e6, 300, 0, 1e9});
    ship_at(2, "u1 3 4", 0, 1e7, 90);
    close_orbit_view view;
    view.width = view.height = 100;
    view.mouse_inside = true;
    view.mouse_x = view.mouse_y = 51;
    close_orbit_frame frame = plan_close_orbit_frame(model, view);
    ASSERT_EQ(frame.hovered, find("u1 3 4"));
    ASSERT_EQ(frame.overlay.size(), 2u);
    const double cz = frame.camera.height, r = cz * 0.004;
    const std::vector<velk_gl_vector>& brackets = frame.overlay[1].points;
    ASSERT_EQ(brackets.size(), 16u);  // four corners, two arms each
    EXPECT_NEAR(brackets[0].x, -r, 1e-6);
    EXPECT_NEAR(brackets[0].y, -r, 1e-6);
    EXPECT_NEAR(brackets[1].x, -r / 2, 1e-6);  // the horizontal arm points inwards
    EXPECT_NEAR(brackets[0].z, -cz, 1e-6);
    // Ship marker, heading 90: forward is +y; the nose line runs from the ship to a*f.
    const std::vector<velk_gl_vector>& marker = frame.overlay[0].points;
    const double a = cz * 0.0025;
    EXPECT_NEAR(marker[6].y, 1e7, 1e-6);
    EXPECT_NEAR(marker[7].y, 1e7 + a, a * 1e-3);
    EXPECT_NEAR(marker[7].x, 0, a * 1e-3);

    view.mouse_inside = false;
    EXPECT_EQ(plan_close_orbit_frame(model, view).hovered, nullptr);
    ship_at(3, "u1 3 4");
    view.mouse_inside = true;
    EXPECT_EQ(plan_close_orbit_frame(model, view).hovered, nullptr);  // only in in-system travel
}

TEST_F(close_orbit_test, clicks_scan_with_the_tab_id_and_set_courses_only_in_insystem_travel) {
    body({"u1 3 4", 2, 0, 0, 1e6, 300, 0, 1e9});
    body({"u1 3 4 1", 2, 5e5, 0, 1e5});
    ship_at(2, "u1 3 4", 0, 1e7);
    // The pointer one pixel right of and below the middle looks at the centre body.
    log_level = 2;
    log_capture log;
    EXPECT_FALSE(close_orbit_left_click(model, &port, "", 51, 51, 100, 100));  // no command context
    EXPECT_TRUE(port.sent.empty());
    ASSERT_TRUE(close_orbit_left_click(model, &port, "tab0", 51, 51, 100, 100));
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "command");
    const auto scan = port.sent_as<velk_client_rpc::text_block>(0);
    EXPECT_EQ(scan.text(), "scan 0");
    EXPECT_EQ(scan.extra_info(), "tab0");
    ASSERT_TRUE(close_orbit_right_click(model, &port, 51, 51, 100, 100));
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[1].name, "set_insystem_course");
    const auto course = port.sent_as<qvclient_rpc::ship_data>(1);
    EXPECT_EQ(course.ship_id(), 7);
    EXPECT_EQ(course.system_center_locator(), "u1 3 4");
    EXPECT_NE(log.text().find("close_orbit_display::mouse_event_handler() - left click\n"),
              std::string::npos);
    EXPECT_NE(log.text().find("close_orbit_display::mouse_event_handler() - right click\n"),
              std::string::npos);
    // Nothing under the pointer, or not travelling in the system: nothing sent.
    EXPECT_FALSE(close_orbit_left_click(model, &port, "tab0", 0, 0, 100, 100));
    EXPECT_FALSE(close_orbit_right_click(model, &port, 0, 0, 100, 100));
    ship_at(3, "u1 3 4");
    EXPECT_FALSE(close_orbit_left_click(model, &port, "tab0", 51, 51, 100, 100));
    EXPECT_FALSE(close_orbit_right_click(model, &port, 51, 51, 100, 100));
    EXPECT_EQ(port.sent.size(), 2u);
}

TEST_F(close_orbit_test, an_empty_template_or_a_surface_larger_than_it_draws_nothing_and_asks_once) {
    qvclient_rpc::gl_mesh empty;
    empty.set_point_count(0);
    empty.add_layers()->set_triangle_count(0);
    model.bodies.apply_planet_gl_mesh(empty);
    ASSERT_NE(model.bodies.globe_template(), nullptr);
    body({"u1 3 4", 2, 0, 0, 1e6, 300, 0, 1e9});
    surface("u1 3 4", 0x808080);  // 6 points on a template of none
    ship_at(3, "u1 3 4");
    for (int frame = 0; frame < 3; frame++) {
        close_orbit_frame planned = plan_close_orbit_frame(model, {});
        ASSERT_TRUE(planned.drawn);
        ASSERT_EQ(planned.levels.size(), 1u);
        EXPECT_TRUE(planned.levels[0].planets.empty());
    }
    EXPECT_EQ(surface_requests(), 1u);
}

TEST_F(close_orbit_test, the_frame_digest_changes_with_what_is_drawn_and_only_with_it) {
    octahedron_template();
    small_system();
    for (const char* where : {"u1 3 4", "u1 3 4 1", "u1 3 4 1 1", "u1 3 4 2"}) surface(where, 0x406080);
    ship_at(2, "u1 3 4 1", 1e11 + 2e9, 0);
    close_orbit_view view;
    view.width = view.height = 600;
    view.clock_ms = 1000;
    const uint64_t still = close_orbit_frame_digest(plan_close_orbit_frame(model, view));
    view.clock_ms = 9000;  // in-system travel: the camera does not turn
    EXPECT_EQ(close_orbit_frame_digest(plan_close_orbit_frame(model, view)), still);
    ship_at(2, "u1 3 4 1", 1e11 + 2e9, 1e6);  // the ship moved
    EXPECT_NE(close_orbit_frame_digest(plan_close_orbit_frame(model, view)), still);
    ship_at(2, "u1 3 4 1", 1e11 + 2e9, 0);
    view.mouse_inside = true;
    view.mouse_x = view.mouse_y = 301;  // hovering the centre body
    EXPECT_NE(close_orbit_frame_digest(plan_close_orbit_frame(model, view)), still);
    view.mouse_inside = false;
    surface("u1 3 4 2", 0x406080);  // a repeated surface keeps the globe
    EXPECT_EQ(close_orbit_frame_digest(plan_close_orbit_frame(model, view)), still);
    // Close orbit: the camera turns, every moment differs.
    ship_at(3, "u1 3 4 1");
    const uint64_t orbit = close_orbit_frame_digest(plan_close_orbit_frame(model, view));
    view.clock_ms = 9050;
    EXPECT_NE(close_orbit_frame_digest(plan_close_orbit_frame(model, view)), orbit);
}

// A system that names thousands of light sources would cost planets x sources every frame; only the
// brightest MOST_LIGHT_SOURCES light anything. Below the bound the sources keep their order.
TEST_F(close_orbit_test, only_the_brightest_light_sources_are_kept_in_a_crowded_system) {
    body({"u1 3 4", 1, 0, 0, 7e8, 5800, 1e20, 1e13});
    for (int i = 1; i <= 40; i++) {
        const std::string key = "u1 3 4 " + std::to_string(i);
        body({key.c_str(), 1, 1e11 * i, 0, 7e8, 5800, 1e20 * (100 + i), 1e9, 1e11 * i});
    }
    const std::vector<light_source> sources = collect_light_sources(*find("u1 3 4 1"));
    ASSERT_EQ(sources.size(), size_t(MOST_LIGHT_SOURCES));
    EXPECT_EQ(sources.front().body, find("u1 3 4 40"));
    EXPECT_EQ(sources.back().body, find("u1 3 4 9"));  // 40 down to 9: the 32 brightest
    for (const light_source& source : sources) EXPECT_NE(source.body, find("u1 3 4"));
}

TEST(close_orbit_zoom_test, steps_of_1_3_within_finite_limits) {
    EXPECT_DOUBLE_EQ(close_orbit_zoom_in(1.0), 1.0 / 1.3);
    EXPECT_DOUBLE_EQ(close_orbit_zoom_out(1.0), 1.3);
    EXPECT_DOUBLE_EQ(close_orbit_zoom_out(close_orbit_zoom_in(2.0)), 2.0);
    EXPECT_EQ(close_orbit_zoom_in(1e-12), 1e-12);
    EXPECT_EQ(close_orbit_zoom_out(1e12), 1e12);
}
