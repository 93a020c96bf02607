/*
 * Builds the shared globe mesh by splitting an icosahedron's triangles in four, level after level,
 * with each new edge midpoint pushed back onto the unit sphere, and turns it into client messages.
 * Before each split the current triangle list is copied into a coarser layer, so every layer
 * indexes the one vertex array, which only grows. Surfaces are laid over that mesh per body: a
 * seed made from the world seed and the body's location text drives a terrain value at each
 * vertex, which becomes a height and a packed colour in vertex order.
 */
#include "server/globe_mesh.h"

#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "server/star_system.h"
#include "server/world_random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace {

globe_vertex normalised(globe_vertex v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

// The cache key is the ordered pair, so the two faces sharing an edge get one vertex: at the first
// split the 30 edges add 30 vertices, 12 + 30 = 42. The new vertex is computed before push_back
// runs, so p and q are read before the vector can reallocate.
int midpoint(globe_mesh& mesh, std::map<std::pair<int, int>, int>& cache, int i, int j) {
    auto key = std::minmax(i, j);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const globe_vertex& p = mesh.vertices[i];
    const globe_vertex& q = mesh.vertices[j];
    mesh.vertices.push_back(normalised({(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2}));
    int index = static_cast<int>(mesh.vertices.size()) - 1;
    cache[key] = index;
    return index;
}

// Smooth pseudo-random terrain: a sum of a few waves with seeded directions.
double terrain(uint64_t seed, const globe_vertex& v) {
    double total = 0;
    double amplitude = 1;
    // Each octave's direction and phase come from the seed and the octave only, not the vertex, so
    // one body gets the same five waves everywhere and the sum varies smoothly over the sphere.
    // Amplitudes run 1, 0.55, 0.3025, 0.166, 0.0915, about 2.11 in all, so dividing by 2.2 keeps
    // the result just inside -1..1.
    for (int octave = 0; octave < 5; ++octave) {
        world_rng rng(world_hash(seed, 4000, octave));
        double dx = rng.between(-1, 1), dy = rng.between(-1, 1), dz = rng.between(-1, 1);
        double frequency = 1.5 * (octave + 1);
        total +=
            amplitude * std::sin(frequency * (dx * v.x + dy * v.y + dz * v.z) * 3.0 + rng.between(0, 6.28));
        amplitude *= 0.55;
    }
    return total / 2.2;  // roughly -1 .. 1
}

int pack_colour(int red, int green, int blue) {
    // Each channel is clamped to 0..255 before packing as 0xRRGGBB: (300, -5, 128) becomes (255,
    // 0, 128), that is 16711808.
    auto clamp = [](int c) { return std::clamp(c, 0, 255); };
    return (clamp(red) << 16) | (clamp(green) << 8) | clamp(blue);
}

int surface_colour(const system_body& body, double level) {
    // Checks run in order and the first match wins: giants, then ocean on wet worlds below level
    // 0, then cold, hot, wet land and finally dry ground. Under the ocean a level of -0.5 gives
    // (10, 30, 110).
    bool giant = body.solid_radius < body.radius * 0.5;
    if (giant)
        return pack_colour(180 + static_cast<int>(level * 60), 140 + static_cast<int>(level * 40), 90);
    bool wet = body.ocean_depth > 100 && body.temperature > 260 && body.temperature < 380;
    if (wet && level < 0)
        return pack_colour(10, 40 + static_cast<int>(level * 20), 140 + static_cast<int>(level * 60));
    if (body.temperature < 230)
        return pack_colour(220, 225 + static_cast<int>(level * 20), 240);
    if (body.temperature > 600)
        return pack_colour(150 + static_cast<int>(level * 80), 60, 30);
    if (wet)
        return pack_colour(40 + static_cast<int>(level * 90), 130 - static_cast<int>(level * 40), 40);
    return pack_colour(140 + static_cast<int>(level * 60), 110 + static_cast<int>(level * 50), 80);
}

}  // namespace

globe_mesh make_icosphere(int levels) {
    globe_mesh mesh;
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const globe_vertex corners[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                      {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                      {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const globe_vertex& v : corners) mesh.vertices.push_back(normalised(v));
    std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int level = 0; level < levels; ++level) {
        // Recorded before splitting, so with levels 3 the coarser layers hold 20, 80 and 320
        // triangles and the finest 1280 go to mesh.a/b/c. With levels 0 the icosahedron itself is
        // the finest level.
        globe_layer& coarse = mesh.coarser.emplace_back();
        for (const auto& f : faces) {
            coarse.a.push_back(f[0]);
            coarse.b.push_back(f[1]);
            coarse.c.push_back(f[2]);
        }
        std::map<std::pair<int, int>, int> cache;
        std::vector<std::array<int, 3>> finer;
        for (const auto& f : faces) {
            int ab = midpoint(mesh, cache, f[0], f[1]);
            int bc = midpoint(mesh, cache, f[1], f[2]);
            int ca = midpoint(mesh, cache, f[2], f[0]);
            // Each child keeps its parent's corner order, so triangle winding is the same at every
            // level.
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces.swap(finer);
    }
    for (const auto& f : faces) {
        mesh.a.push_back(f[0]);
        mesh.b.push_back(f[1]);
        mesh.c.push_back(f[2]);
    }
    return mesh;
}

void fill_mesh_message(const globe_mesh& mesh, qvclient_rpc::gl_mesh* message) {
    message->set_point_count(static_cast<int>(mesh.vertices.size()));
    for (const globe_vertex& v : mesh.vertices) {
        // On a unit sphere the normal is the position itself.
        message->add_x(v.x);
        message->add_y(v.y);
        message->add_z(v.z);
        message->add_nx(v.x);
        message->add_ny(v.y);
        message->add_nz(v.z);
    }
    auto add_layer = [message](const std::vector<int>& a, const std::vector<int>& b, const std::vector<int>& c) {
        auto* layer = message->add_layers();
        layer->set_triangle_count(static_cast<int>(a.size()));
        for (size_t i = 0; i < a.size(); ++i) {
            layer->add_a(a[i]);
            layer->add_b(b[i]);
            layer->add_c(c[i]);
        }
    };
    for (const globe_layer& coarse : mesh.coarser) add_layer(coarse.a, coarse.b, coarse.c);
    add_layer(mesh.a, mesh.b, mesh.c);
}

void fill_surface_message(uint64_t seed, const globe_mesh& mesh, const system_body& body,
                          qvclient_rpc::planet_surface_data* message) {
    // The body seed depends on the location text, so the same body always gets the same surface
    // and different bodies differ.
    uint64_t body_seed = world_hash(seed, 4100, static_cast<int64_t>(world_hash_text(body.location.c_str())));
    message->set_body_location_string(body.location);
    message->set_point_count(static_cast<int>(mesh.vertices.size()));
    message->set_radius(static_cast<float>(body.radius));
    // Relief is 1% of the radius and only terrain above level 0 rises, so lowland and sea sit at
    // height 0. For radius 6000, a level of 0.5 gives height 30. Stars get no relief and a colour
    // from the level alone.
    double relief = body.kind == body_kind_star ? 0.0 : body.radius * 0.01;
    for (const globe_vertex& v : mesh.vertices) {
        double level = terrain(body_seed, v);
        message->add_heights(static_cast<int>(std::max(0.0, level) * relief));
        if (body.kind == body_kind_star)
            message->add_colors(pack_colour(255, 230 + static_cast<int>(level * 25), 160));
        else
            message->add_colors(surface_colour(body, level));
    }
}
