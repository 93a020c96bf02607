/*
 * Keeps one body's scanned values and its place in an orbit tree built from raw parent,
 * first-child and next-sibling pointers, and turns those values into colours, a planet class and a
 * light level for drawing. The destructor keeps the tree consistent by itself, detaching children
 * and unlinking the body from its parent's list, so bodies can be deleted in any order. Unknown
 * star or planet types are reported through the sanity notifier, and star types fall back to a
 * green colour.
 */
#include "game/body.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "foundation/log.h"

namespace {

constexpr double boltzmann = 2.432703538e-23;

void report(const char* text) {
    library_code_notify(text, NOTIFY_SANITY, MODULE_UNIVERSE_BASE);
}

void report_star_type(const char* format, int star_type) {
    char text[160];
    std::snprintf(text, sizeof text, format, star_type);
    report(text);
}

}  // namespace

// Example: 1e39 gives FLT_MAX, -1e39 gives -FLT_MAX, and an infinite double stays infinite; only
// values already in range reach the plain cast at the end.
float clamp_to_float(double value) {
    if (std::isnan(value))
        return static_cast<float>(value);
    if (value > FLT_MAX)
        return std::isinf(value) ? INFINITY : FLT_MAX;
    if (value < -FLT_MAX)
        return std::isinf(value) ? -INFINITY : -FLT_MAX;
    return static_cast<float>(value);
}

// Children lose their parent pointer so none points at this body any more; their sibling links are
// left as they are. The body is then cut out of its parent's child list by walking a pointer to
// each link, which treats the head and any later position the same way.
Body::~Body() {
    for (Body* child = first_child; child; child = child->next_sibling) child->parent = nullptr;
    if (!parent)
        return;
    for (Body** link = &parent->first_child; *link; link = &(*link)->next_sibling)
        if (*link == this) {
            *link = next_sibling;
            return;
        }
    report("Error in Body::~Body(), pointer not found in list.");
}

planet_surface* Body::get_surface() {
    if (!surface_) {
        surface_ = std::make_unique<planet_surface>();
        // The radius is copied once, at creation; get_globe scales by this copy, so a later change
        // to the body's radius does not reshape an existing surface.
        surface_->radius = radius;
    }
    return surface_.get();
}

void Body::load_data_from_proto(const qvclient_rpc::system_scanner_single_body_data& message) {
    const std::string& locator = message.body_locator_string();
    // An empty locator leaves the location untouched; a non-empty one that fails to parse leaves
    // it default-constructed, because parse resets it before reading.
    if (!locator.empty() && !location.parse(locator.c_str()))
        report(("Error in Body::load_data_from_proto(), got bad locator string '" + locator + "'.").c_str());
    body_kind = message.body_kind();
    star_type = message.star_type();
    pos_x = message.pos_x();
    pos_y = message.pos_y();
    orbit_radius = message.orbit_radius();
    mass = message.mass();
    radius = message.radius();
    rotation_period = message.rotation_period();
    influence_radius = message.influence_radius();
    axial_tilt = message.axial_tilt();
    luminosity = message.luminosity();
    solid_radius = message.solid_radius();
    temperature = message.temperature();
    temperature_swing = message.temperature_swing();
    surface_pressure = message.surface_pressure();
    ocean_depth = message.ocean_depth();
}

double Body::get_inner_influence_radius() const {
    if (!first_child)
        return 3 * radius;
    // The first child is the innermost, since insert_child keeps children ordered by orbit index,
    // so the result lies halfway between the body's radius and that orbit. Example: radius 10 and
    // first child orbit 50 give 30.
    double result = (first_child->orbit_radius + radius) / 2;
    if (result < radius) {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "Error in Body::get_inner_influence_radius(), got inner influence radius at %7.5f xradius.",
            result / radius);
        report(text);
    }
    return result;
}

void Body::get_insystem_gl_color(gl_color* out) const {
    if (body_kind == BODY_KIND_STAR) {
        get_insystem_star_gl_color(out);
    } else if (body_kind == BODY_KIND_PLANET) {
        *out = gl_color{0.1f, 0.1f, 0.1f};
        int type = planet_class();
        if (!planet_class_color(type, out))
            report_star_type("Unknown planet type %d in Body::get_insystem_gl_color().", type);
    }
}

void Body::get_insystem_gl_color_dimmed(gl_color* out) const {
    get_insystem_gl_color(out);
    // Example: a channel of 0 becomes 0.3 and a channel of 1 becomes 0.55, so inputs in [0, 1] all
    // land in [0.3, 0.55].
    out->r = (out->r + 1.2f) * 0.25f;
    out->g = (out->g + 1.2f) * 0.25f;
    out->b = (out->b + 1.2f) * 0.25f;
}

void Body::get_insystem_star_gl_color(gl_color* out) const {
    if (!star_insystem_color(star_type, out)) {
        report_star_type("Unknown star type %d in Body::get_insystem_star_gl_color(velk_gl_color).",
                         star_type);
        *out = gl_color{0.0f, 1.0f, 0.5f};
    }
}

void Body::get_starmap_star_color(int type, color_rgb* out) {
    if (!star_starmap_color(type, out)) {
        report_star_type("Unknown star type %d in Body::get_starmap_star_color(velk_color).", type);
        *out = color_rgb{0, 255, 128};
    }
}

void Body::get_starmap_star_ring_color(int type, color_rgb* out) {
    if (!star_ring_color(type, out)) {
        report_star_type("Unknown star type %d in Body::get_starmap_star_ring_color(velk_color).", type);
        *out = color_rgb{0, 255, 128};
    }
}

void Body::get_starmap_star_saturation_color(int type, color_rgb* out) {
    if (!star_saturation_color(type, out)) {
        report_star_type("Unknown star type %d in Body::get_starmap_star_saturation_color(velk_color).",
                         type);
        *out = color_rgb{0, 255, 128};
    }
}

// The checks run in order and the first match decides, so a mass over 2e28 wins over every later
// test. Example: mass 1e24, pressure 100, solid radius equal to a radius of 400000, no ocean and
// temperature 1200 give 21.
int Body::planet_class() const {
    const double t = temperature, s = temperature_swing, p = surface_pressure, d = ocean_depth, r = radius;
    if (mass > 2e28)
        return 1;
    if (p < 0)
        return 2;
    if (r - solid_radius - d > 1000000)
        return 2;
    if (t > 1073)
        return r < 500000 ? 21 : 11;
    if (s + t < 263)
        return r < 500000 ? 22 : 13;
    if (r < 500000)
        return 20;
    if (t - s > 353)
        return p < 2000 ? 16 : (p < 400000 ? 15 : 12);
    if (d > 100)
        return 14;
    return p < 2000 ? 16 : 15;
}

void Body::light_color(gl_color* out) const {
    const double tk = temperature * boltzmann;
    double r = 1.4466452723816292e-06 / std::exp(3.0560381759256534e-19 / tk);
    double g = 2.8254788623012744e-06 / std::exp(3.8200476363899253e-19 / tk);
    double b = 4.359780504378169e-06 / std::exp(4.414277515350591e-19 / tk);
    float rf = clamp_to_float(r), gf = clamp_to_float(g), bf = clamp_to_float(b);
    // fmax ignores a NaN operand in favour of the other, and the 0 floor keeps m from going
    // negative.
    float m = std::fmax(std::fmax(rf, gf), std::fmax(bf, 0.0f));
    if (std::isinf(m)) {
        // Below 0 K (a temperature no star has) the exponentials vanish and the channels divide by
        // zero; infinity over infinity would hand the lights a NaN.
        rf = std::isinf(rf) ? 1.0f : 0.0f;
        gf = std::isinf(gf) ? 1.0f : 0.0f;
        bf = std::isinf(bf) ? 1.0f : 0.0f;
    } else if (m > 0) {
        // When every channel is 0 the colour stays black instead of dividing by zero.
        rf /= m;
        gf /= m;
        bf /= m;
    }
    *out = gl_color{rf, gf, bf};
}

double Body::light_output() const {
    const double t = temperature;
    // Above 4444 the luminosity is returned as given, below 500 there is no light, and in between
    // the luminosity is scaled by a ratio of two temperature-dependent terms.
    if (t > 4444)
        return luminosity;
    if (t < 500)
        return 0;
    const double c = 299792458.0;
    const double tk = t * boltzmann;
    double nu = c / (0.00289777 / t);
    double black_body = (nu * 1.3252e-33 * nu * nu / c / c) / std::exp(nu * 6.626e-34 / tk);
    return (1.4466452993776968e-06 / std::exp(3.0560381949353846e-19 / tk)) * luminosity / black_body;
}

int Body::child_count() const {
    int n = 0;
    for (const Body* child = first_child; child; child = child->next_sibling) n++;
    return n;
}
