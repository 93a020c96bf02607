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

struct globe_mesh {
    std::vector<globe_vertex> vertices;
    std::vector<int> a, b, c;  // one triangle per index
};

// Subdivides the icosahedron `levels` times: 12, 42, 162, 642, ... vertices.
globe_mesh make_icosphere(int levels);
void fill_mesh_message(const globe_mesh& mesh, qvclient_rpc::gl_mesh* message);
void fill_surface_message(uint64_t seed, const globe_mesh& mesh, const system_body& body,
                          qvclient_rpc::planet_surface_data* message);
