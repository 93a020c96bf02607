/*
 * Picks a globe's mesh layer from its apparent size, and a single colour for a globe drawn as a
 * point.
 */
#include "displays/globe_detail.h"

#include <algorithm>

#include "game/gl_mesh.h"

int choose_globe_layer(const gl_mesh& globe, double apparent_size) {
    const auto& layers = globe.layers();
    if (layers.empty())
        return -1;
    // Example: at 20 pixels T = 100, and layers of 80, 320 and 1280 triangles choose 320, the
    // smallest above 100; at 60 pixels T = 900, none is above it, and the walk ends on 1280.
    const double threshold = apparent_size * apparent_size / 4.0;
    size_t chosen = 0;
    for (size_t i = 1; i < layers.size(); i++) {
        const double current = double(layers[chosen].triangles.size());
        const double n = double(layers[i].triangles.size());
        if (current > threshold ? (n > threshold && n < current) : n > current)
            chosen = i;
    }
    return int(chosen);
}

gl_color globe_point_color(const gl_mesh& globe) {
    gl_color color;
    const int count = std::min(12, globe.vertex_count());
    for (int i = 0; i < count; i++) {
        const gl_vertex* v = globe.get_vertex(i);
        color.r = std::max(color.r, v->r);
        color.g = std::max(color.g, v->g);
        color.b = std::max(color.b, v->b);
    }
    return color;
}
