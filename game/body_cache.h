#pragma once
// universe_body_cache: every body the server has described, keyed by its location text as received,
// each linked into its system's orbit tree; the globe template mesh; the planet surfaces and the
// globes built from them; the surface requests.
//
// Linking uses an index by parsed location instead of comparing the new body with every held one,
// so a system of thousands of bodies links in linear time. A body whose parent has not arrived waits
// in `orphans_` under the parent's location and is adopted when the parent comes. When two texts name
// the same place, the first body stored there is the parent of that place's children.

#include <unordered_map>
#include <vector>

#include "foundation/velk_void_pointer_map.h"
#include "game/body.h"
#include "game/body_location.h"
#include "game/gl_mesh.h"

class game_server_port;
namespace qvclient_rpc {
class system_scanner_body_data;
class gl_mesh;
class planet_surface_data;
}  // namespace qvclient_rpc

class universe_body_cache {
  public:
    explicit universe_body_cache(game_server_port* port) : port_(port) {}
    ~universe_body_cache() { clear(); }
    universe_body_cache(const universe_body_cache&) = delete;
    universe_body_cache& operator=(const universe_body_cache&) = delete;

    // Null for a null text or an unknown one.
    Body* find(const char* text) const { return static_cast<Body*>(bodies_.find(text)); }
    // Stores and links a loaded body that is not yet in the cache; takes it. False (and the body is
    // deleted) for a key already held or a full cache.
    bool update_system_scanner_body_data(const char* key, Body* body);

    void apply_star_system_data(const qvclient_rpc::system_scanner_body_data& message);
    void apply_planet_gl_mesh(const qvclient_rpc::gl_mesh& message);
    void apply_planet_surface_data(const qvclient_rpc::planet_surface_data& message);

    // Asks the server for the body's surface, once per connection.
    void ensure_surface(Body* body);
    // The body's globe, built on first use; null while the template or the surface is missing, or
    // when the surface has more points than the template.
    const gl_mesh* get_globe(Body* body);
    // Forgets the body's globe (the next get_globe builds it again), e.g. after its surface changed.
    void drop_globe(Body* body);
    const gl_mesh* globe_template() const { return template_.get(); }

    int count() const { return bodies_.count(); }
    template <class Visit>
    void for_each(Visit visit) const {  // visit(const char* key, Body* body)
        bodies_.for_each([&visit](const char* key, void* value) { visit(key, static_cast<Body*>(value)); });
    }
    long long surface_points_held() const { return surface_points_held_; }
    // Changes whenever a body or a globe is deleted: pointers to them taken before stay good while
    // it stays the same.
    uint64_t revision() const { return revision_; }

    // Deletes every body (with its surface and globe) and forgets the surface requests. The template
    // stays.
    void clear();

  private:
    void link(Body* body);
    static void insert_child(Body* parent, Body* child);

    game_server_port* port_;
    uint64_t revision_ = 0;
    velk_void_pointer_map bodies_;
    std::unordered_map<body_location, Body*, body_location_hash> first_at_;
    std::unordered_map<body_location, std::vector<Body*>, body_location_hash> orphans_;
    std::unique_ptr<gl_mesh> template_;
    long long surface_points_held_ = 0;
    long long globe_bytes_held_ = 0;
};
