/*
 * Stores a mesh's vertices and triangle layers in vectors. Each mesh takes a serial from one
 * shared counter when it is made, and again whenever another mesh is assigned into it.
 */
#include "game/gl_mesh.h"

uint64_t gl_mesh::next_serial() {
    static uint64_t last = 0;  // the model lives on the main thread
    return ++last;
}

gl_mesh& gl_mesh::operator=(const gl_mesh& other) {
    if (this != &other) {
        vertices_ = other.vertices_;
        layers_ = other.layers_;
        // Assignment takes a fresh serial, so a display holding the old upload treats the changed
        // mesh as new. Self-assignment keeps both the contents and the serial.
        serial_ = next_serial();
    }
    return *this;
}

void gl_mesh::make_empty() {
    vertices_.clear();
    layers_.clear();
}

void gl_mesh::set_vertex_count(int count) {
    // A negative count empties the mesh, as zero does.
    vertices_.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

gl_vertex* gl_mesh::get_vertex(int i) {
    return (i < 0 || i >= vertex_count()) ? nullptr : &vertices_[static_cast<size_t>(i)];
}

const gl_vertex* gl_mesh::get_vertex(int i) const {
    return (i < 0 || i >= vertex_count()) ? nullptr : &vertices_[static_cast<size_t>(i)];
}

gl_mesh_layer_data& gl_mesh::add_layer(int layer_id) {
    layers_.push_back(gl_mesh_layer_data{layer_id, {}});
    return layers_.back();
}

void gl_mesh::set_triangle_count(gl_mesh_layer_data& layer, int count) {
    layer.triangles.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

size_t gl_mesh::bytes_held() const {
    // Counts capacity rather than size, so space reserved but unused shows in the memory figures
    // too.
    size_t bytes = vertices_.capacity() * sizeof(gl_vertex) + layers_.capacity() * sizeof(gl_mesh_layer_data);
    for (const auto& layer : layers_) bytes += layer.triangles.capacity() * sizeof(gl_triangle);
    return bytes;
}
