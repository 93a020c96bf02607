#pragma once
// One star or planet of a scanned star system, linked into its system's orbit tree (the body cache
// owns every Body and does the linking), with its planet surface and the colour and light rules the
// displays draw it with.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/body_location.h"
#include "game/gl_mesh.h"
#include "game/star_colors.h"

namespace qvclient_rpc {
class system_scanner_single_body_data;
}

constexpr int BODY_KIND_STAR = 1;
constexpr int BODY_KIND_PLANET = 2;

// A body's surface points (owned by the body), and its globe once built from the template.
class planet_surface {
  public:
    int point_count = 0;
    int32_t max_height = 0;
    std::vector<int32_t> heights;
    std::vector<int32_t> colors;  // 0xRRGGBB
    double radius = 0;            // the body's radius when the surface was created
    std::unique_ptr<gl_mesh> globe;
    bool globe_refused = false;  // why this surface builds no globe was reported (once)
};

class Body {
  public:
    Body() = default;
    virtual ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // The surface, created empty (radius copied from the body) on first use.
    virtual planet_surface* get_surface();
    const planet_surface* surface() const { return surface_.get(); }

    // Overwrites every kept field from the message; a locator text that does not parse is reported
    // and the rest still loads.
    void load_data_from_proto(const qvclient_rpc::system_scanner_single_body_data& message);

    double get_inner_influence_radius() const;
    // Stars: the colour of the star type; planets: the colour of the planet class; other kinds leave
    // `out` alone.
    void get_insystem_gl_color(gl_color* out) const;
    // The orbit-line colour: each channel c becomes (c + 1.2) * 0.25.
    void get_insystem_gl_color_dimmed(gl_color* out) const;
    void get_insystem_star_gl_color(gl_color* out) const;
    static void get_starmap_star_color(int star_type, color_rgb* out);
    static void get_starmap_star_ring_color(int star_type, color_rgb* out);
    static void get_starmap_star_saturation_color(int star_type, color_rgb* out);

    int planet_class() const;
    // Black-body colour of the surface temperature, scaled so that the largest channel is 1.
    void light_color(gl_color* out) const;
    double light_output() const;

    int child_count() const;

    body_location location;
    Body* parent = nullptr;
    Body* first_child = nullptr;
    Body* next_sibling = nullptr;
    bool surface_requested = false;  // a "surface_req" went out for this body on this connection

    int body_kind = 0;
    int star_type = 0;
    double pos_x = 0, pos_y = 0;
    double orbit_radius = 0;
    double mass = 0, radius = 0, rotation_period = 0, influence_radius = 0, axial_tilt = 0, luminosity = 0;
    double solid_radius = 0, temperature = 0, temperature_swing = 0, surface_pressure = 0, ocean_depth = 0;

  private:
    std::unique_ptr<planet_surface> surface_;
};

// A double as a float, clamped to the float range (NaN stays NaN), so huge values from the server
// never make an out-of-range conversion.
float clamp_to_float(double value);
