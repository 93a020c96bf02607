/*
 * Test fixture that builds 3D scenes by feeding the model the same packet messages the game sends.
 * Each helper fills one message and passes it to one of model.bodies' apply methods, so the tests
 * go through the model's own parsing. body() sends one body per packet, octahedron_template()
 * sends a shared mesh, and surface() sends one body's colours. ship_at() swaps in a single
 * controlled ship. surface_requests() reads back what the model sent out through port.
 */
#pragma once
// Star systems, globes and starports for the 3D displays' tests, fed through the model's own packets.

#include <string>
#include <vector>

#include "tests/displays/display_test_support.h"

class scene_fixture : public display_fixture {
  protected:
    // Every field but locator has a default, so a test names only what it checks; locator must
    // always be set.
    struct body_fields {
        const char* locator;
        int kind = 2;
        double x = 0, y = 0, radius = 1000000;
        double temperature = 300, luminosity = 0;
        double influence_radius = 0, orbit_radius = 0, rotation_period = 86400;
        int star_type = 5;
    };

    void body(const body_fields& fields) {
        qvclient_rpc::system_scanner_body_data message;
        auto* b = message.add_bodies();
        b->set_body_locator_string(fields.locator);
        b->set_body_kind(fields.kind);
        b->set_star_type(fields.star_type);
        b->set_pos_x(fields.x);
        b->set_pos_y(fields.y);
        b->set_radius(fields.radius);
        // One radius fills both the radius and the solid radius, so a body's outer and solid sizes
        // are always equal.
        b->set_solid_radius(fields.radius);
        b->set_temperature(fields.temperature);
        b->set_luminosity(fields.luminosity);
        b->set_influence_radius(fields.influence_radius);
        b->set_orbit_radius(fields.orbit_radius);
        b->set_rotation_period(fields.rotation_period);
        b->set_mass(1e24);
        model.bodies.apply_star_system_data(message);
    }
    // Can return null for a locator the model has not been sent, so tests should check the result
    // first.
    Body* find(const char* locator) { return model.bodies.find(locator); }

    // An octahedron: 6 points on the unit sphere; layers of 8, 4 and 2 triangles (any order the test
    // asks for by triangle counts, each a prefix of the 8).
    void octahedron_template(const std::vector<int>& layer_triangles = {8}) {
        static const float p[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        static const int t[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                    {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
        qvclient_rpc::gl_mesh mesh;
        mesh.set_point_count(6);
        for (const auto& v : p) {
            mesh.add_x(v[0]);
            mesh.add_y(v[1]);
            mesh.add_z(v[2]);
            // The points lie on the unit sphere, so each position is also its own outward normal.
            mesh.add_nx(v[0]);
            mesh.add_ny(v[1]);
            mesh.add_nz(v[2]);
        }
        for (int count : layer_triangles) {
            auto* layer = mesh.add_layers();
            layer->set_triangle_count(count);
            for (int j = 0; j < count; j++) {
                // A layer uses the first count triangles. Through j % 8, counts above 8 wrap
                // around: a count of 10 gives triangles 0 to 7, then 0 and 1 again.
                layer->add_a(t[j % 8][0]);
                layer->add_b(t[j % 8][1]);
                layer->add_c(t[j % 8][2]);
            }
        }
        model.bodies.apply_planet_gl_mesh(mesh);
    }

    // Every point of the body's surface at height 0 in one colour (0xRRGGBB).
    void surface(const char* locator, int color, int points = 6) {
        qvclient_rpc::planet_surface_data data;
        data.set_body_location_string(locator);
        data.set_point_count(points);
        data.set_radius(1);
        for (int i = 0; i < points; i++) {
            data.add_heights(0);
            data.add_colors(color);
        }
        model.bodies.apply_planet_surface_data(data);
    }

    DisplayShip& ship_at(int location_type, const char* centre, double x = 0, double y = 0, int heading = 0) {
        // Clearing first leaves Wren as the only ship in the list.
        ships_.Clear();
        auto& ship = add_ship(7, location_type, "Wren");
        ship.set_system_center_locator(centre);
        ship.set_insystem_x(x);
        ship.set_insystem_y(y);
        ship.set_heading(heading);
        ship.set_is_controlled(1);
        send_ships();
        return *model.ships.controlled_ship();
    }

    size_t surface_requests() const {
        size_t n = 0;
        // Counts every packet since port.sent was last cleared, not only those from the latest
        // call.
        for (const auto& packet : port.sent) n += packet.name == "surface_req";
        return n;
    }
};
