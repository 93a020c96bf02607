/*
 * Decides whether one layer of a globe mesh is a closed, consistently wound surface and, if so,
 * which winding faces away. A single pass over the triangles checks indices and degenerate
 * triangles and finite vertices, sums the signed volume and counts each directed edge. A second
 * pass checks that every edge has exactly one reverse. Any failure returns the default result,
 * which allows no culling.
 */
#include "displays/globe_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "game/gl_mesh.h"

namespace {

uint64_t edge_key(int32_t from, int32_t to) {
    // Packs a directed edge as start index in the high half and end index in the low half;
    // swapping the halves gives the reverse edge's key, which the second pass relies on.
    return (uint64_t(uint32_t(from)) << 32) | uint32_t(to);
}

}  // namespace

globe_faces classify_globe_faces(const gl_mesh& globe, int layer) {
    globe_faces faces;
    if (layer < 0 || size_t(layer) >= globe.layers().size())
        return faces;
    const auto& triangles = globe.layers()[size_t(layer)].triangles;
    if (triangles.empty())
        return faces;
    std::unordered_map<uint64_t, int> edges;
    edges.reserve(triangles.size() * 3);
    double volume = 0, reach = 0;
    for (const gl_triangle& t : triangles) {
        const gl_vertex* a = globe.get_vertex(t.a);
        const gl_vertex* b = globe.get_vertex(t.b);
        const gl_vertex* c = globe.get_vertex(t.c);
        if (!a || !b || !c || t.a == t.b || t.b == t.c || t.c == t.a)
            return faces;
        for (const gl_vertex* v : {a, b, c}) {
            const double distance =
                std::sqrt(double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z);
            if (!std::isfinite(distance))
                return faces;
            reach = std::max(reach, distance);
        }
        // Six times the signed volume of the tetrahedron from the origin to the triangle.
        volume += double(a->x) * (double(b->y) * c->z - double(b->z) * c->y) -
                  double(a->y) * (double(b->x) * c->z - double(b->z) * c->x) +
                  double(a->z) * (double(b->x) * c->y - double(b->y) * c->x);
        for (auto [from, to] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}})
            if (++edges[edge_key(from, to)] > 1)
                return faces;
    }
    for (const auto& [key, count] : edges) {
        const auto reverse = edges.find((key << 32) | (key >> 32));
        if (reverse == edges.end() || reverse->second != 1)
            return faces;
    }
    // The negated test rejects a NaN sum as well as a zero volume.
    if (!(std::fabs(volume) > 0))
        return faces;
    faces.cull = volume > 0 ? cullable_faces::clockwise : cullable_faces::counter_clockwise;
    faces.reach = reach;
    return faces;
}
