#pragma once
// A triangle mesh as the 3D displays draw it: the globe template and every planet globe made from it.
// Each vertex is nine floats (position, normal, colour); each layer is a list of triangles given as
// three vertex indices. Layers from the server have id 0.

#include <cstddef>
#include <cstdint>
#include <vector>

struct gl_vertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float r = 0, g = 0, b = 0;
};

struct gl_triangle {
    int32_t a = 0, b = 0, c = 0;
};

struct gl_mesh_layer_data {
    int layer_id = 0;
    std::vector<gl_triangle> triangles;
};

class gl_mesh {
  public:
    gl_mesh() = default;
    // A copy is a new mesh with a serial of its own.
    gl_mesh(const gl_mesh& other) : vertices_(other.vertices_), layers_(other.layers_) {}
    gl_mesh& operator=(const gl_mesh& other);

    void make_empty();
    void copy_from(const gl_mesh& other) { *this = other; }
    // Keeps the first min(old, new) vertices; new ones are zero.
    void set_vertex_count(int count);
    int vertex_count() const { return static_cast<int>(vertices_.size()); }
    // Null for i outside 0..count-1.
    gl_vertex* get_vertex(int i);
    const gl_vertex* get_vertex(int i) const;

    gl_mesh_layer_data& add_layer(int layer_id);
    // Keeps the first min(old, new) triangles of the layer.
    static void set_triangle_count(gl_mesh_layer_data& layer, int count);
    const std::vector<gl_mesh_layer_data>& layers() const { return layers_; }
    std::vector<gl_mesh_layer_data>& layers() { return layers_; }

    // Bytes held by the arrays (for the memory figures).
    size_t bytes_held() const;

    // Different for every mesh made or copied into, so a display that uploaded a mesh can tell a new
    // one at a reused address from the one it holds.
    uint64_t serial() const { return serial_; }

  private:
    static uint64_t next_serial();

    std::vector<gl_vertex> vertices_;
    std::vector<gl_mesh_layer_data> layers_;
    uint64_t serial_ = next_serial();
};
