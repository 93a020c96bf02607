/*
 * Checks rules that Body derives from its fields: the planet class chosen by an ordered list of
 * rules, light output and light colour from temperature, star letters, markup and map colours by
 * type, in-system colours, and the inner influence radius. Expected values are worked from the
 * formulas to tight tolerances, so a change to a constant shows here. Unknown types are checked
 * for both the fallback result and the logged message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "game/body.h"

namespace {

// Solid radius equals radius, so no gas layer is counted unless a test lowers it.
std::unique_ptr<Body> planet(double radius, double temperature, double swing, double pressure, double ocean) {
    auto body = std::make_unique<Body>();
    body->body_kind = BODY_KIND_PLANET;
    body->radius = radius;
    body->solid_radius = radius;
    body->temperature = temperature;
    body->temperature_swing = swing;
    body->surface_pressure = pressure;
    body->ocean_depth = ocean;
    return body;
}

// Rows follow the order in which the rules are checked. Negative pressure wins over everything
// else. Molten is checked before frozen, even with a swing of -900. A radius of exactly 500,000 is
// not small. A NaN temperature passes every temperature test and ends in class 15, like temperate
// air.
TEST(body_rules_test, planet_classes_in_rule_order) {
    struct planet_case {
        const char* what;
        double radius, temperature, swing, pressure, ocean;
        int expected;
    } cases[] = {
        {"negative pressure", 6e6, 300, 10, -1, 0, 2},
        {"molten, large", 6e6, 1100, 0, 1e5, 0, 11},
        {"molten, small", 4e5, 1100, 0, 1e5, 0, 21},
        {"molten before frozen", 6e6, 1100, -900, 1e5, 0, 11},
        {"molten before frozen, small", 4e5, 1100, -900, 1e5, 0, 21},
        {"frozen, large", 6e6, 200, 20, 1e5, 0, 13},
        {"frozen, small", 4e5, 200, 20, 1e5, 0, 22},
        {"small", 4e5, 300, 10, 1e5, 0, 20},
        {"radius exactly 500,000 is not small", 5e5, 300, 10, 1e5, 0, 15},
        {"radius exactly 500,000, frozen", 5e5, 200, 20, 1e5, 0, 13},
        {"radius exactly 500,000, molten", 5e5, 1100, 0, 1e5, 0, 11},
        {"hot, thin air", 6e6, 400, 10, 1000, 0, 16},
        {"hot, air", 6e6, 400, 10, 1e5, 0, 15},
        {"hot, thick air", 6e6, 400, 10, 5e5, 0, 12},
        {"temperate ocean", 6e6, 300, 10, 1e5, 200, 14},
        {"temperate, thin air", 6e6, 300, 10, 1000, 0, 16},
        {"temperate, air", 6e6, 300, 10, 1e5, 0, 15},
        {"NaN temperature", 6e6, std::nan(""), 10, 1e5, 0, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(planet(c.radius, c.temperature, c.swing, c.pressure, c.ocean)->planet_class(), c.expected)
            << c.what;
    }
    auto giant = planet(6e7, 300, 0, 1e5, 0);
    giant->mass = 3e28;
    // At this radius, a mass of 3e28 gives class 1.
    EXPECT_EQ(giant->planet_class(), 1);
    auto gas = planet(6e7, 300, 0, 1e5, 0);
    gas->solid_radius = 1e6;
    EXPECT_EQ(gas->planet_class(), 2);  // radius - solid - ocean above 1,000,000
}

TEST(body_rules_test, light_output_uses_the_formula_up_to_4444_kelvin) {
    Body star;
    star.luminosity = 3.0;
    star.temperature = 4444.5;
    // Above 4444 K the output is the luminosity itself: 4444.5 K gives exactly 3.0.
    EXPECT_EQ(star.light_output(), 3.0);
    star.temperature = 499;
    // Below 500 K there is no light at all.
    EXPECT_EQ(star.light_output(), 0.0);
    // Worked from the formula with K = 2.432703538e-23 and c = 299792458: at 4000 K, nu = c /
    // (0.00289777 / 4000) = 4.138250558e14, B = (nu^3 * 1.3252e-33 / c^2) / exp(nu * 6.626e-34 / (T K))
    // = 6.241807637e-8, and 1.4466452993776968e-6 / exp(3.0560381949353846e-19 / (T K)) / B = 1.00257284
    // per unit of luminosity; the formula is made to give about the luminosity near 4444 K.
    const struct {
        double temperature, per_luminosity;
    } cases[] = {{500, 1.454908511e-07}, {1000, 0.005193841303}, {4000, 1.00257284}, {4444, 1.000563294}};
    for (const auto& c : cases) {
        star.temperature = c.temperature;
        // The tolerance is relative, one part in 10^8 of each expected value.
        EXPECT_NEAR(star.light_output() / 3.0, c.per_luminosity, c.per_luminosity * 1e-8) << c.temperature;
    }
}

TEST(body_rules_test, light_colour_is_scaled_to_its_largest_channel) {
    Body star;
    gl_color color;
    // Worked from the three channel formulas, each divided by the largest: at 3000 K the raw channels
    // are 2.19675e-8, 1.50614e-8 and 1.02950e-8.
    const struct {
        double temperature;
        float r, g, b;
    } cases[] = {
        {3000, 1.0f, 0.6856221f, 0.4686453f},
        {5800, 0.8688845f, 0.9874856f, 1.0f},
        {30000, 0.3996900f, 0.7030541f, 1.0f},
    };
    for (const auto& c : cases) {
        star.temperature = c.temperature;
        // light_color overwrites all three channels of the colour it is given, so one object
        // serves every case.
        star.light_color(&color);
        EXPECT_NEAR(color.r, c.r, 2e-6) << c.temperature;
        EXPECT_NEAR(color.g, c.g, 2e-6) << c.temperature;
        EXPECT_NEAR(color.b, c.b, 2e-6) << c.temperature;
    }
    // Temperatures no star has: no light at all (every exponential overflows), or the constants'
    // own ratio (every exponential is 1); never a NaN or an infinity.
    const struct {
        double temperature;
        float r, g, b;
    } odd[] = {
        {0.0, 0, 0, 0},
        {1e-300, 0, 0, 0},
        {-5.0, 1, 1, 1},  // exp of a large negative number is 0: every channel is as large as a float gets
        {1e308, float(1.4466452723816292e-06 / 4.359780504378169e-06),
         float(2.8254788623012744e-06 / 4.359780504378169e-06), 1},
        {std::numeric_limits<double>::infinity(), float(1.4466452723816292e-06 / 4.359780504378169e-06),
         float(2.8254788623012744e-06 / 4.359780504378169e-06), 1},
    };
    for (const auto& c : odd) {
        star.temperature = c.temperature;
        star.light_color(&color);
        EXPECT_NEAR(color.r, c.r, 1e-6) << c.temperature;
        EXPECT_NEAR(color.g, c.g, 1e-6) << c.temperature;
        EXPECT_NEAR(color.b, c.b, 1e-6) << c.temperature;
    }
}

TEST(body_rules_test, star_colours_and_letters_by_type) {
    log_capture log;
    struct star_case {
        int type;
        char letter;
        const char* markup;
        color_rgb map, ring;
    } cases[] = {
        {1, 'R', "~R", {255, 0, 0}, {127, 0, 0}},
        {5, 'G', "~H~Y", {255, 224, 0}, {127, 112, 0}},
        {7, 'A', "~H~W", {255, 255, 255}, {121, 136, 152}},
        {8, 'B', "~H~C", {255, 255, 255}, {114, 171, 229}},
        {9, 'O', "~H~C", {255, 255, 255}, {0, 127, 255}},
        {0, 'X', "", {0, 255, 128}, {0, 255, 128}},
        {10, 'X', "", {0, 255, 128}, {0, 255, 128}},
    };
    for (const auto& c : cases) {
        color_rgb map, ring;
        // Both colours are written through out-parameters, and the letter and markup are plain
        // lookups on the same type.
        Body::get_starmap_star_color(c.type, &map);
        Body::get_starmap_star_ring_color(c.type, &ring);
        EXPECT_EQ(star_class_letter(c.type), c.letter);
        EXPECT_STREQ(star_class_markup(c.type), c.markup);
        EXPECT_EQ(map.r, c.map.r) << c.type;
        EXPECT_EQ(map.g, c.map.g) << c.type;
        EXPECT_EQ(map.b, c.map.b) << c.type;
        EXPECT_EQ(ring.r, c.ring.r) << c.type;
        EXPECT_EQ(ring.g, c.ring.g) << c.type;
        EXPECT_EQ(ring.b, c.ring.b) << c.type;
    }
    // Only the ring colour's fallback for type 10 is checked in the log.
    EXPECT_TRUE(
        log.contains("velk_universe_base.sanity Unknown star type 10 in "
                     "Body::get_starmap_star_ring_color(velk_color)."));
}

TEST(body_rules_test, insystem_colours_of_stars_planets_and_other_kinds) {
    log_capture log;
    Body star;
    star.body_kind = BODY_KIND_STAR;
    star.star_type = 12;
    gl_color color;
    star.get_insystem_gl_color(&color);
    EXPECT_FLOAT_EQ(color.g, 1.0f);
    EXPECT_FLOAT_EQ(color.b, 0.5f);
    // An unknown star type falls back to green 1 and blue 0.5 and logs the type.
    EXPECT_TRUE(log.contains("Unknown star type 12 in Body::get_insystem_star_gl_color(velk_gl_color)."));

    auto ocean = planet(6e6, 300, 10, 1e5, 200);
    ocean->get_insystem_gl_color(&color);
    EXPECT_FLOAT_EQ(color.b, 1.0f);
    ocean->get_insystem_gl_color_dimmed(&color);
    // The dimmed ocean colour has red 0.3 and blue 0.55.
    EXPECT_FLOAT_EQ(color.r, 0.3f);
    EXPECT_FLOAT_EQ(color.b, 0.55f);

    Body other;
    other.body_kind = 7;
    color = gl_color{0.25f, 0.5f, 0.75f};
    // A body kind without a colour rule leaves the colour as it was, so callers must set a default
    // first.
    other.get_insystem_gl_color(&color);
    EXPECT_FLOAT_EQ(color.g, 0.5f);  // untouched
}

TEST(body_rules_test, inner_influence_radius_with_and_without_children) {
    log_capture log;
    Body parent, child;
    parent.radius = 100;
    // With no children, the radius is three times the body's radius: 100 gives 300.
    EXPECT_EQ(parent.get_inner_influence_radius(), 300);
    parent.first_child = &child;
    child.orbit_radius = 500;
    // A child orbiting outside that distance, at 500, changes nothing.
    EXPECT_EQ(parent.get_inner_influence_radius(), 300);
    child.orbit_radius = 50;
    // A child orbiting at 50 pulls the radius in to 75, which the log reports as 0.75 of the
    // body's radius.
    EXPECT_EQ(parent.get_inner_influence_radius(), 75);
    EXPECT_TRUE(log.contains("got inner influence radius at 0.75000 xradius."));
    // Cleared so that parent never points at child after it: child, declared second, is destroyed
    // first.
    parent.first_child = nullptr;
}

}  // namespace
