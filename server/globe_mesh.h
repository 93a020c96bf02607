#pragma once
// The one template mesh every planet globe is built from (a subdivided icosahedron on the unit sphere, with
// normals) and the per-body surfaces (heights and colours per mesh vertex) laid over it.
#include <cstdint>
#include <vector>

namespace qvclient_rpc {
class gl_mesh;
class planet_surface_data;
}  // namespace qvclient_rpc

struct system_body;

struct globe_vertex {
    float x, y, z;
};

struct globe_layer {
    std::vector<int> a, b, c;  // one triangle per index
};

struct globe_mesh {
    std::vector<globe_vertex> vertices;
    std::vector<int> a, b, c;  // the finest level: one triangle per index
    // The coarser levels over the same vertices (subdivision only adds vertices), coarsest first, so a
    // client can draw a far planet with fewer triangles.
    std::vector<globe_layer> coarser;
};

// Subdivides the icosahedron `levels` times: 12, 42, 162, 642, ... vertices; 20, 80, 320, 1280, ...
// triangles.
globe_mesh make_icosphere(int levels);
// One layer per level, coarsest first.
void fill_mesh_message(const globe_mesh& mesh, qvclient_rpc::gl_mesh* message);
void fill_surface_message(uint64_t seed, const globe_mesh& mesh, const system_body& body,
                          qvclient_rpc::planet_surface_data* message);
