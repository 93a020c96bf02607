/*
 * Works out the close-orbit display's camera, what lies under the pointer and the shapes of its
 * overlay lines, using only Body positions and radii. close_orbit_mode turns the ship's location
 * type into a mode. place_close_orbit_camera uses that mode to place the camera and aims a
 * camera-relative target at the centre body. In mode 2, the height from insystem_camera_height
 * also sets the picking area (through the 5.71-degree half-angle) and the size of the marker and
 * brackets. pick_body and scan_index together turn a pointer position into the number a "scan"
 * command takes.
 */
#include "displays/close_orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "game/body.h"
#include "game/ship_cache.h"

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// Values at or below 1, infinities and NaN all give 0, the logarithm of 1, so a missing influence
// radius adds nothing to the height.
double log_or_zero(double value) {
    return value > 1.0 && std::isfinite(value) ? std::log(value) : 0.0;
}

}  // namespace

int close_orbit_mode(int location_type) {
    switch (location_type) {
        case SHIP_CLOSE_ORBIT:
            return ORBIT_MODE_CLOSE;
        case SHIP_DOCKED:
            return ORBIT_MODE_DOCKED;
        case SHIP_INSYSTEM:
            return ORBIT_MODE_INSYSTEM;
        default:
            return ORBIT_MODE_BAD;
    }
}

double close_orbit_fov(int mode) {
    switch (mode) {
        case ORBIT_MODE_DOCKED:
            return 60.0;
        case ORBIT_MODE_INSYSTEM:
            // Half of 11.42 is the 5.71-degree half-angle that insystem_pointer_point and
            // pick_body use to size the visible area.
            return 11.42;
        default:
            return 90.0;
    }
}

double close_orbit_turn_degrees(uint64_t clock_ms) {
    // 65536 * 0.0054931640625 is exactly 360, so one turn takes 65.536 s; at 16384 ms the camera
    // has turned 90 degrees.
    return double(clock_ms % 65536) * 0.0054931640625;
}

double close_orbit_distance_factor(double radius, double view_scale) {
    // Both branches give 2.3 at R = 5e6. R = 1e7 gives 2.05 and R = 1e6 gives about 5.52. With
    // view_scale 0.2 the second becomes about 1.10, which the max raises to 1.5.
    const double v = radius > 5000000.0 ? 2500000.0 / radius + 1.8 : 2.0 * std::log(5000000.0 / radius) + 2.3;
    return std::max(1.5, v * view_scale);
}

double insystem_camera_height(const Body& centre, double ship_x, double ship_y) {
    const double s = std::max(1.0, std::hypot(ship_x - centre.pos_x, ship_y - centre.pos_y));
    const double c = log_or_zero(centre.influence_radius);
    const double g = log_or_zero(centre.get_inner_influence_radius());
    const double f = std::log(s);
    // f is clamped into [g, c]. With g <= c the bracket runs from 2.2 at the influence edge to at
    // most 7.0 at the inner radius, so the height lies between 11 s and 35 s.
    return ((c - std::max(g, std::min(c, f))) / std::max(3.0, c - g) * 4.8 + 2.2) * s * 5.0;
}

bool body_is_drawable(const Body& body) {
    return std::isfinite(body.pos_x) && std::isfinite(body.pos_y) && std::isfinite(body.radius) &&
           body.radius > 0.0;
}

close_orbit_camera place_close_orbit_camera(int mode, const Body& centre, const DisplayShip& ship,
                                            double view_scale, uint64_t clock_ms) {
    close_orbit_camera camera;
    const double bx = centre.pos_x, by = centre.pos_y, radius = centre.radius;
    if (mode == ORBIT_MODE_CLOSE || mode == ORBIT_MODE_DOCKED) {
        double distance;
        if (mode == ORBIT_MODE_CLOSE) {
            distance = close_orbit_distance_factor(radius, view_scale) * radius;
        } else {
            const planet_surface* surface = centre.surface();
            // The docked distance clears the highest terrain by a fifth; without a surface it is
            // 1.2 radii.
            distance = 1.2 * (radius + (surface ? double(surface->max_height) : 0.0));
        }
        // The clock's angle in radians puts the camera on a circle of that distance around the
        // body, in the plane z = 0.
        const double a = close_orbit_turn_degrees(clock_ms) / DEGREES_PER_RADIAN;
        camera.position = {bx + distance * std::cos(a), by + distance * std::sin(a), 0.0};
    } else if (mode == ORBIT_MODE_INSYSTEM) {
        camera.height = insystem_camera_height(centre, ship.insystem_x, ship.insystem_y);
        camera.position = {bx, by, camera.height};
    } else {
        return camera;
    }
    camera.placed = true;
    const double dx = bx - camera.position.x, dy = by - camera.position.y, dz = 0.0 - camera.position.z;
    if (mode == ORBIT_MODE_CLOSE) {
        camera.target = {dx, dy, dz};
        camera.up = {0, 0, 1};
    } else if (mode == ORBIT_MODE_DOCKED) {
        // (dx+dy, dy-dx) is the direction to the body turned -45 degrees about z and lengthened by
        // the square root of 2, so the body sits off to one side of the view.
        camera.target = {dx + dy, dy - dx, dz};
        camera.up = {0, 0, 1};
    } else {
        camera.target = {dx, dy, dz};
        // +y is screen-up, matching insystem_pointer_point, where a smaller my gives a larger
        // world y.
        camera.up = {0, 1, 0};
    }
    return camera;
}

velk_gl_vector insystem_pointer_point(const Body& centre, double camera_height, int mx, int my, int width,
                                      int height) {
    // e is the world length the display's height spans at z = 0; since tan(5.71 degrees) is about
    // 0.1, a height of 1000 gives e of about 200.
    const double e = 2.0 * std::tan(5.71 / DEGREES_PER_RADIAN) * camera_height;
    const double w = double(width), h = double(std::max(1, height));
    // Both axes divide by the pixel height, so pixels are square. On an 800x600 view, the pointer
    // at (401, 301) lands on the centre body and at my = 1 it lands e/2 above it.
    return {centre.pos_x + e * (-(w / 2.0 - mx + 1.0) / h), centre.pos_y + e * ((h / 2.0 - my + 1.0) / h),
            0.0};
}

const Body* pick_body(const Body& centre, const DisplayShip& ship, int mx, int my, int width, int height) {
    if (!body_is_drawable(centre))
        return nullptr;
    const double cz = insystem_camera_height(centre, ship.insystem_x, ship.insystem_y);
    const double e = 2.0 * std::tan(5.71 / DEGREES_PER_RADIAN) * cz;
    const velk_gl_vector point = insystem_pointer_point(centre, cz, mx, my, width, height);
    const Body* nearest = nullptr;
    double nearest_d2 = 0;
    auto consider = [&](const Body* body) {
        if (!std::isfinite(body->pos_x) || !std::isfinite(body->pos_y))
            return;
        const double dx = body->pos_x - point.x, dy = body->pos_y - point.y;
        const double d2 = dx * dx + dy * dy;
        if (!nearest || d2 < nearest_d2) {
            nearest = body;
            nearest_d2 = d2;
        }
    };
    consider(&centre);
    for (const Body* child = centre.first_child; child; child = child->next_sibling) consider(child);
    // A squared distance of at most e*e/64 means within e/8; with e = 200, a body must lie within
    // 25 units of the point.
    return nearest && nearest_d2 <= e * e / 64.0 ? nearest : nullptr;
}

int scan_index(const Body& centre, const Body& picked) {
    if (&picked == &centre)
        return 0;
    if (!picked.parent)
        return -1;
    int n = 1;
    // The count runs over the picked body's parent's children in list order, so the third child
    // gives 3.
    for (const Body* child = picked.parent->first_child; child; child = child->next_sibling, n++)
        if (child == &picked)
            return n;
    return -1;
}

std::vector<velk_gl_vector> ship_marker_lines(velk_gl_vector p, double a, double heading_degrees) {
    // Dividing by 57.3 turns degrees into radians approximately. (nx, ny) is the forward direction
    // turned 90 degrees counter-clockwise.
    const double fx = std::cos(heading_degrees / 57.3), fy = std::sin(heading_degrees / 57.3);
    const double nx = -fy, ny = fx;
    auto at = [&](double forward, double left) {
        return velk_gl_vector{p.x + forward * fx + left * nx, p.y + forward * fy + left * ny, p.z};
    };
    // The four segments are two rails of length a behind p at plus and minus a/2 to the side, a
    // crossbar joining their front ends, and a stem of length a along the heading.
    return {at(-a, a / 2), at(0, a / 2),  at(-a, -a / 2), at(0, -a / 2),
            at(0, a / 2),  at(0, -a / 2), at(0, 0),       at(a, 0)};
}

std::vector<velk_gl_vector> hover_bracket_lines(velk_gl_vector h, double camera_height) {
    // Both r and t scale with the camera height, so the brackets keep their screen size as the
    // camera rises.
    const double r = camera_height * 0.004, t = r / 2;
    std::vector<velk_gl_vector> lines;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const velk_gl_vector corner{h.x + sx * r, h.y + sy * r, h.z};
            lines.push_back(corner);
            // Each of the four corners gets two arms pointing back toward the body, one along x
            // and one along y: 16 points in all.
            lines.push_back({corner.x - sx * t, corner.y, corner.z});
            lines.push_back(corner);
            lines.push_back({corner.x, corner.y - sy * t, corner.z});
        }
    return lines;
}

double close_orbit_zoom_in(double view_scale) {
    return std::max(1e-12, view_scale / CLOSE_ORBIT_ZOOM_STEP);
}

double close_orbit_zoom_out(double view_scale) {
    return std::min(1e12, view_scale * CLOSE_ORBIT_ZOOM_STEP);
}
