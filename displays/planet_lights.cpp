/*
 * Gathers the light-emitting bodies of a star system view once, then turns them into GL light
 * settings for each planet. Sources are ranked by output over squared distance and scaled by a
 * logarithmic falloff relative to the brightest. GL slots are handed out in rank order, and a
 * self-luminous planet goes to the ambient term instead.
 */
#include "displays/planet_lights.h"

#include <algorithm>
#include <cmath>

#include "game/body.h"

std::vector<light_source> collect_light_sources(const Body& centre) {
    std::vector<const Body*> path;
    // Built from the centre up through parent links and then reversed to run from the root down;
    // the root is considered separately because no body lists it as a child.
    for (const Body* body = &centre; body; body = body->parent) path.push_back(body);
    std::reverse(path.begin(), path.end());
    std::vector<light_source> sources;
    auto consider = [&sources](const Body* body) {
        const double output = body->light_output();
        if (output > 0.0 && std::isfinite(output) && std::isfinite(body->pos_x) && std::isfinite(body->pos_y))
            sources.push_back({body, output});
    };
    consider(path.front());
    for (const Body* body : path)
        for (const Body* child = body->first_child; child; child = child->next_sibling) consider(child);
    if (sources.size() > size_t(MOST_LIGHT_SOURCES)) {
        // The stable sort keeps tree order among equal outputs before the list is cut.
        std::stable_sort(sources.begin(), sources.end(),
                         [](const light_source& a, const light_source& b) { return a.output > b.output; });
        sources.resize(MOST_LIGHT_SOURCES);
    }
    return sources;
}

planet_lighting light_planet(const Body& planet, const std::vector<light_source>& sources,
                             velk_gl_vector camera) {
    planet_lighting lighting;
    if (sources.empty())
        return lighting;
    lighting.apply = true;
    struct ranked {
        const light_source* source;
        double key;
    };
    std::vector<ranked> order;
    order.reserve(sources.size());
    for (const light_source& source : sources) {
        double d2;
        if (source.body == &planet) {
            // A planet that is itself a source uses its own radius as the distance.
            d2 = planet.radius * planet.radius;
        } else {
            const double dx = source.body->pos_x - planet.pos_x, dy = source.body->pos_y - planet.pos_y;
            d2 = dx * dx + dy * dy;
        }
        order.push_back({&source, source.output / d2});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ranked& a, const ranked& b) { return a.key > b.key; });
    const double k0 = order.front().key;
    int slot = 0;
    for (const ranked& entry : order) {
        if (slot >= GL_LIGHT_SLOTS)
            break;
        // h = 1 + 0.1 ln(key / k0): the brightest gets 1, a source 1000 times fainter about 0.31,
        // and at about 22,000 times fainter h reaches 0 and the source is skipped.
        const double h = std::log(entry.key / k0) * 0.1 + 1.0;
        if (!(h > 0.0) || !std::isfinite(h))
            continue;  // too faint next to the brightest (or a key that makes no number)
        gl_color color;
        entry.source->body->light_color(&color);
        float r = float(color.r * h), g = float(color.g * h), b = float(color.b * h);
        if (entry.source->body == &planet) {
            // A star lighting itself gets a grey ambient of strength h instead of its colour;
            // every ambient channel is at least 0.1.
            if (planet.body_kind == BODY_KIND_STAR)
                r = g = b = float(h);
            lighting.ambient[0] = std::max(r, 0.1f);
            lighting.ambient[1] = std::max(g, 0.1f);
            lighting.ambient[2] = std::max(b, 0.1f);
            continue;
        }
        gl_light_setting light;
        light.slot = slot++;
        light.position[0] = float(entry.source->body->pos_x - camera.x);
        light.position[1] = float(entry.source->body->pos_y - camera.y);
        // Sources lie in the plane z = 0, so their height relative to the camera is -camera.z.
        light.position[2] = float(-camera.z);
        light.diffuse[0] = r;
        light.diffuse[1] = g;
        light.diffuse[2] = b;
        lighting.lights.push_back(light);
    }
    lighting.first_unused_slot = slot;
    return lighting;
}
