/*
 * Checks universe_body_cache: it builds the body tree from system scanner messages in any order,
 * reloads repeated bodies, reports bad locators and oversized messages, checks the globe template
 * mesh, and builds each body's globe from that template and the body's surface data. Surface
 * requests go out through the fixture's port, and messages are read from the fixture's log, whose
 * detail is set with log_level. Helpers build messages, meshes and surfaces that individual tests
 * then damage one field at a time.
 */
#include "game/body_cache.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/model_limits.h"
#include "tests/game/game_test_support.h"

namespace {

class body_cache_test : public game_fixture {
  protected:
    // Adds one body to the message. The radius is fixed at 1000 so that globe positions can be
    // worked out in the tests.
    static void add_body(qvclient_rpc::system_scanner_body_data* message, const char* key, double orbit,
                         int kind = BODY_KIND_PLANET) {
        auto* body = message->add_bodies();
        body->set_body_locator_string(key);
        body->set_body_kind(kind);
        body->set_orbit_radius(orbit);
        body->set_radius(1000);
    }
    // The tree below `body` as text: "key(child child(grandchild))".
    static std::string tree(const Body* body) {
        // Children are listed in sibling order. A "!" marks a child whose parent pointer is not
        // the body whose list holds it, so a broken back link changes the compared text.
        std::string out = body->location.text();
        if (!body->first_child)
            return out;
        out += "(";
        for (const Body* child = body->first_child; child; child = child->next_sibling) {
            if (child->parent != body)
                out += "!";
            out += tree(child) + (child->next_sibling ? " " : "");
        }
        return out + ")";
    }
    // Six unit points on the axes, normals equal to the positions, and one layer of two triangles,
    // (0, 2, 4) and (1, 3, 5). Every array matches point_count and every index is below 6, so this
    // mesh is accepted.
    static qvclient_rpc::gl_mesh octahedron() {
        qvclient_rpc::gl_mesh mesh;
        const float points[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        mesh.set_point_count(6);
        for (const auto& p : points) {
            mesh.add_x(p[0]);
            mesh.add_y(p[1]);
            mesh.add_z(p[2]);
            mesh.add_nx(p[0]);
            mesh.add_ny(p[1]);
            mesh.add_nz(p[2]);
        }
        auto* layer = mesh.add_layers();
        layer->set_triangle_count(2);
        for (int t = 0; t < 2; t++) {
            layer->add_a(t);
            layer->add_b(2 + t);
            layer->add_c(4 + t);
        }
        return mesh;
    }
    // Every point gets the same height and colour; tests then change single entries.
    static qvclient_rpc::planet_surface_data surface(const char* key, int points, int height, int color) {
        qvclient_rpc::planet_surface_data data;
        data.set_body_location_string(key);
        data.set_point_count(points);
        for (int i = 0; i < points; i++) {
            data.add_heights(height);
            data.add_colors(color);
        }
        return data;
    }

    universe_body_cache cache{&port};
};

TEST_F(body_cache_test, children_before_parents_build_the_same_tree) {
    const std::vector<const char*> keys = {"u1 8 8",   "u1 8 8 1",   "u1 8 8 2",
                                           "u1 8 8 3", "u1 8 8 2 1", "u1 8 8 2 2"};
    const std::string expected = "u1 8 8(u1 8 8 1 u1 8 8 2(u1 8 8 2 1 u1 8 8 2 2) u1 8 8 3)";
    // Forward, reverse and mixed orders each go into a fresh cache, and all three must build the
    // same tree. The orbit radius is set to the body's index in the key list.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {4, 2, 0, 5, 3, 1}};
    for (const auto& order : orders) {
        universe_body_cache fresh(&port);
        qvclient_rpc::system_scanner_body_data message;
        for (int i : order) add_body(&message, keys[i], i);
        fresh.apply_star_system_data(message);
        EXPECT_EQ(tree(fresh.find("u1 8 8")), expected);
        EXPECT_EQ(fresh.count(), 6);
    }
}

TEST_F(body_cache_test, repeated_bodies_reload_and_same_places_keep_one_parent) {
    qvclient_rpc::system_scanner_body_data message;
    add_body(&message, "u1 8 8", 0, BODY_KIND_STAR);
    add_body(&message, "u1 8 8 1", 10);
    // "1 8 8" names the same place as "u1 8 8" but is stored under its own key, so the cache holds
    // three bodies and the star keeps its child.
    add_body(&message, "1 8 8", 0);  // the same place written another way: no second parent
    // A repeated key reloads the existing body: the later orbit of 20 replaces 10 and no fourth
    // body appears.
    add_body(&message, "u1 8 8 1", 20);
    cache.apply_star_system_data(message);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.find("u1 8 8 1")->orbit_radius, 20);
    EXPECT_EQ(cache.find("u1 8 8 1")->parent, cache.find("u1 8 8"));
    EXPECT_EQ(cache.find("1 8 8")->first_child, nullptr);
    EXPECT_EQ(cache.find(nullptr), nullptr);

    Body* extra = new Body();
    // Adding under a key already held is refused with false and logged.
    EXPECT_FALSE(cache.update_system_scanner_body_data("u1 8 8", extra));
    EXPECT_TRUE(log.contains("Error in update_system_scanner_body_data() - got duplicate body key 'u1 8 8'"));
}

TEST_F(body_cache_test, bad_locator_texts_are_reported_and_the_body_still_loads_unlinked) {
    qvclient_rpc::system_scanner_body_data message;
    add_body(&message, "u1 8 8", 0);
    add_body(&message, "u1 8 8 junk", 5);
    // A 10,000-character key is skipped with a log line and not stored, while the bad locator's
    // body loads with its data but with no parent.
    add_body(&message, std::string(10000, 'u').c_str(), 5);
    cache.apply_star_system_data(message);
    EXPECT_TRUE(log.contains("Error in Body::load_data_from_proto(), got bad locator string 'u1 8 8 junk'."));
    EXPECT_TRUE(log.contains("body key of 10000 characters skipped"));
    ASSERT_NE(cache.find("u1 8 8 junk"), nullptr);
    EXPECT_EQ(cache.find("u1 8 8 junk")->orbit_radius, 5);
    EXPECT_EQ(cache.find("u1 8 8 junk")->parent, nullptr);
    EXPECT_EQ(cache.find("u1 8 8")->first_child, nullptr);
    EXPECT_EQ(cache.count(), 2);
}

TEST_F(body_cache_test, a_message_of_100000_bodies_keeps_the_first_few_thousand) {
    qvclient_rpc::system_scanner_body_data message;
    for (int i = 0; i < 100000; i++)
        message.add_bodies()->set_body_locator_string("u1 " + std::to_string(i) + " 0");
    cache.apply_star_system_data(message);
    // Bodies beyond MOST_BODIES_PER_MESSAGE are dropped, and the message's full body count is
    // logged.
    EXPECT_EQ(cache.count(), MOST_BODIES_PER_MESSAGE);
    EXPECT_TRUE(log.contains("got 100000 bodies in one message"));
}

TEST_F(body_cache_test, template_mesh_is_refused_when_its_arrays_are_short_or_its_indices_stray) {
    auto short_points = octahedron();
    // Each copy breaks one rule: a point count above the six entries, one normal short, a triangle
    // count above the two indices given, an index of 6 past the last point, and a negative point
    // count.
    short_points.set_point_count(7);
    auto short_normals = octahedron();
    short_normals.mutable_nz()->RemoveLast();
    auto short_layer = octahedron();
    short_layer.mutable_layers(0)->set_triangle_count(3);
    auto stray_index = octahedron();
    stray_index.mutable_layers(0)->set_c(1, 6);
    auto negative = octahedron();
    negative.set_point_count(-1);
    for (const auto* bad : {&short_points, &short_normals, &short_layer, &stray_index, &negative}) {
        cache.apply_planet_gl_mesh(*bad);
        EXPECT_EQ(cache.globe_template(), nullptr);
    }
    // One "mesh refused" line per bad mesh, and the template stays empty after each.
    EXPECT_EQ(log.count("mesh refused"), 5);
    cache.apply_planet_gl_mesh(octahedron());
    ASSERT_NE(cache.globe_template(), nullptr);
    EXPECT_EQ(cache.globe_template()->vertex_count(), 6);
    EXPECT_EQ(cache.globe_template()->layers().at(0).triangles.size(), 2u);
    // The second triangle's c index is 4 + 1 = 5.
    EXPECT_EQ(cache.globe_template()->layers()[0].triangles[1].c, 5);
}

TEST_F(body_cache_test, globe_is_the_template_scaled_coloured_and_centred) {
    qvclient_rpc::system_scanner_body_data message;
    add_body(&message, "u1 8 8 3", 0);
    cache.apply_star_system_data(message);
    Body* body = cache.find("u1 8 8 3");
    // A globe needs both a template and the body's surface; without either, get_globe gives
    // nullptr.
    EXPECT_EQ(cache.get_globe(body), nullptr);  // nothing yet
    cache.apply_planet_gl_mesh(octahedron());
    EXPECT_EQ(cache.get_globe(body), nullptr);  // no surface yet

    auto data = surface("u1 8 8 3", 6, 10, 0xFF8000);
    data.set_heights(0, 110);  // point 0 stands out by 100, so the centre moves along +x
    cache.apply_planet_surface_data(data);
    EXPECT_EQ(body->surface()->max_height, 110);
    const gl_mesh* globe = cache.get_globe(body);
    ASSERT_NE(globe, nullptr);
    // Each unit point is scaled by radius plus height and the mean is then taken off: point 0 goes
    // to 1000 + 110 = 1110 and point 1 to -(1000 + 10) = -1010, so the mean x is 100 / 6 and both
    // shift by it. y and z stay centred at 0.
    EXPECT_FLOAT_EQ(globe->get_vertex(0)->x, 1110.0f - 100.0f / 6);
    EXPECT_FLOAT_EQ(globe->get_vertex(1)->x, -1010.0f - 100.0f / 6);
    EXPECT_FLOAT_EQ(globe->get_vertex(2)->y, 1010.0f);
    // Colour 0xFF8000 splits into red 255, green 128 and blue 0, each divided by 255.
    EXPECT_FLOAT_EQ(globe->get_vertex(2)->r, 1.0f);
    EXPECT_FLOAT_EQ(globe->get_vertex(2)->g, 128.0f / 255);
    EXPECT_FLOAT_EQ(globe->get_vertex(2)->b, 0.0f);
    // A second call returns the same pointer, without building the globe again.
    EXPECT_EQ(cache.get_globe(body), globe);  // built once
}

TEST_F(body_cache_test, surfaces_that_do_not_fit_are_refused_or_build_no_globe) {
    qvclient_rpc::system_scanner_body_data message;
    add_body(&message, "u1 8 8 3", 0);
    add_body(&message, "u1 8 8 4", 0);
    cache.apply_star_system_data(message);
    cache.apply_planet_gl_mesh(octahedron());

    auto short_arrays = surface("u1 8 8 3", 6, 1, 1);
    short_arrays.mutable_colors()->RemoveLast();
    cache.apply_planet_surface_data(short_arrays);
    // A surface whose height or colour array falls short of its point count is refused, and the
    // body keeps no points.
    EXPECT_TRUE(log.contains("has 6 points but 6 heights and 5 colours; refused."));
    EXPECT_EQ(cache.find("u1 8 8 3")->get_surface()->point_count, 0);

    // Level 2 lets warnings through so the missing-body messages can be checked.
    log_level = 2;
    cache.apply_planet_surface_data(surface("u9 9 9", 6, 1, 1));
    EXPECT_TRUE(log.contains("Warning in update_planet_surface_data() - no body data for 'u9 9 9'."));
    // A surface with zero points is reported in the same way as one for a key the cache lacks.
    cache.apply_planet_surface_data(surface("u1 8 8 3", 0, 1, 1));
    EXPECT_TRUE(log.contains("Warning in update_planet_surface_data() - no body data for 'u1 8 8 3'."));

    cache.apply_planet_surface_data(surface("u1 8 8 3", 7, 1, 1));  // more points than the template
    EXPECT_EQ(cache.get_globe(cache.find("u1 8 8 3")), nullptr);
    EXPECT_EQ(cache.get_globe(cache.find("u1 8 8 3")), nullptr);
    // Seven points against a six-point template build no globe. The refusal is logged once
    // although the globe is asked for twice.
    EXPECT_EQ(log.count("has 7 points, the template 6; no globe."), 1);

    cache.apply_planet_surface_data(surface("u1 8 8 4", 2, 0, 0xFFFFFF));  // fewer: the rest stay unit
    const gl_mesh* globe = cache.get_globe(cache.find("u1 8 8 4"));
    ASSERT_NE(globe, nullptr);
    // The first two points are scaled by 1000 + 0, while points 2 to 5 keep their unit positions
    // and a colour of 0.
    EXPECT_FLOAT_EQ(globe->get_vertex(0)->x, 1000.0f);
    EXPECT_FLOAT_EQ(globe->get_vertex(4)->z, 1.0f);
    EXPECT_FLOAT_EQ(globe->get_vertex(4)->r, 0.0f);
}

TEST_F(body_cache_test, huge_and_invalid_numbers_build_a_globe_without_trapping) {
    qvclient_rpc::system_scanner_body_data message;
    add_body(&message, "u1 8 8 3", 0);
    message.mutable_bodies(0)->set_radius(1e300);
    cache.apply_star_system_data(message);
    cache.apply_planet_gl_mesh(octahedron());
    auto data = surface("u1 8 8 3", 6, INT32_MAX, -1);
    data.set_heights(1, INT32_MIN);
    // A NaN surface radius must neither stop the globe nor leak into its positions.
    data.set_radius(std::nanf(""));
    cache.apply_planet_surface_data(data);
    const gl_mesh* globe = cache.get_globe(cache.find("u1 8 8 3"));
    ASSERT_NE(globe, nullptr);
    // Positions beyond a float's range stop at its largest value (the mean of the six is 0), the
    // colour -1 is white; nothing becomes an infinity or a NaN.
    const float most = std::numeric_limits<float>::max();
    EXPECT_EQ(globe->get_vertex(0)->x, most);
    EXPECT_EQ(globe->get_vertex(1)->x, -most);  // 1e300 + INT32_MIN is still 1e300
    EXPECT_EQ(globe->get_vertex(2)->y, most);
    EXPECT_EQ(globe->get_vertex(5)->z, -most);
    EXPECT_EQ(globe->get_vertex(0)->y, 0.0f);
    EXPECT_EQ(globe->get_vertex(3)->r, 1.0f);
}

TEST_F(body_cache_test, a_surface_is_asked_for_once_per_connection) {
    qvclient_rpc::system_scanner_body_data message;
    add_body(&message, "u1 8 8 3", 0);
    cache.apply_star_system_data(message);
    Body* body = cache.find("u1 8 8 3");

    port.connected = false;  // refused: asked again later
    cache.ensure_surface(body);
    EXPECT_TRUE(port.sent.empty());
    port.connected = true;
    log_level = 3;
    // ensure_surface sends nothing while the port is disconnected and does not mark the body, so a
    // later call asks again. Once connected, three calls send one request.
    for (int i = 0; i < 3; i++) cache.ensure_surface(body);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "surface_req");
    EXPECT_EQ(port.sent_as<qvclient_rpc::body_data_request>(0).body_locator_string(), "u1 8 8 3");
    EXPECT_TRUE(log.contains("Issuing surface request for 'u1 8 8 3'.\n"));

    cache.apply_planet_gl_mesh(octahedron());
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    // clear() removes every body but keeps the template mesh. The reloaded body is asked for
    // again, making a second request.
    EXPECT_NE(cache.globe_template(), nullptr);  // the template survives
    cache.apply_star_system_data(message);
    cache.ensure_surface(cache.find("u1 8 8 3"));
    EXPECT_EQ(port.sent.size(), 2u);
}

}  // namespace
