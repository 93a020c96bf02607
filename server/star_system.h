#pragma once
// One star system made from the seed: a star, its planets, their moons and the moons' moons. Bodies carry
// every physical figure the client's model reads; positions are absolute in the system plane (metres).
#include <cstdint>
#include <string>
#include <vector>

namespace qvclient_rpc {
class system_scanner_body_data;
class system_scanner_single_body_data;
}  // namespace qvclient_rpc

inline constexpr int body_kind_star = 1;
inline constexpr int body_kind_planet = 2;

struct system_body {
    std::string location;
    std::vector<int> orbit_path;  // 1-based orbit indices from the centre outwards; empty for the star
    int kind = body_kind_planet;
    int star_type = 0;
    int parent = -1;            // index in the system's body list
    std::vector<int> children;  // in orbit order
    double pos_x = 0, pos_y = 0, orbit_radius = 0;
    double mass = 0, radius = 0, rotation_period = 0, influence_radius = 0, axial_tilt = 0;
    double luminosity = 0, solid_radius = 0, temperature = 0, temperature_swing = 0;
    double surface_pressure = 0, ocean_depth = 0;
    bool has_starport = false;
    int claim_vnum = 0;  // 0 when the body has no mining claim
    std::string name;
};

// Location text of a body: "u%d %d %d" then " %d" per orbit index.
std::string format_location(int universe, int x, int y, const std::vector<int>& orbit_path);
// Reads a location text; false when it is malformed.
bool parse_location(const std::string& text, int* universe, int* x, int* y, std::vector<int>* orbit_path);

class star_system {
  public:
    // An empty system (no bodies) when the cell holds no star.
    star_system(uint64_t seed, int universe, int x, int y, int star_type);

    bool exists() const { return !bodies.empty(); }
    int universe() const { return universe_; }
    int x() const { return x_; }
    int y() const { return y_; }
    const std::vector<system_body>& all_bodies() const { return bodies; }
    const system_body* find(const std::vector<int>& orbit_path) const;
    const system_body* find(const std::string& location) const;
    int index_of(const system_body* body) const { return body ? static_cast<int>(body - bodies.data()) : -1; }
    const system_body* starport_body() const;
    // The edge of the system, where ships arrive from and leave to interstellar space.
    double edge_radius() const { return bodies.empty() ? 0 : bodies[0].influence_radius; }

    void fill_message(qvclient_rpc::system_scanner_body_data* message) const;
    static void fill_body(const system_body& body, qvclient_rpc::system_scanner_single_body_data* out);

  private:
    void make_star(uint64_t seed, int star_type);
    void make_planets(uint64_t seed, bool is_home);
    void make_moons(uint64_t seed, int parent_index, int depth);
    int add_body(system_body body);

    int universe_ = 0, x_ = 0, y_ = 0;
    std::vector<system_body> bodies;
};

// Claim numbers encode where the claim is, so any claim can be regenerated from its number alone.
int encode_claim_vnum(int universe, int x, int y, int planet_index);
bool decode_claim_vnum(int vnum, int* universe, int* x, int* y, int* planet_index);
