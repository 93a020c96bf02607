#pragma once
// Everything the universe holds, made from one seed: the star map, star systems, the globe template mesh,
// starport layouts and mining claims. Systems, starports and claims are made on first use and kept.
#include "server/globe_mesh.h"
#include "server/mining_claim.h"
#include "server/star_system.h"
#include "server/starport_layout.h"
#include "server/universe_map.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

class game_world {
  public:
    static constexpr uint64_t default_seed = 4103;

    explicit game_world(uint64_t seed);

    uint64_t seed() const { return seed_; }
    const universe_map& map() const { return map_; }
    const globe_mesh& template_mesh() const { return mesh_; }
    // The system at a cell; null when the cell holds no star.
    const star_system* system_at(int universe, int x, int y);
    // The system a location text points into, and the body it names (null when either does not exist).
    const star_system* system_of(const std::string& location, const system_body** body);
    // The starport whose location text is given; null when there is none.
    const starport_layout* starport_at(const std::string& location);
    // The claim with this number; null when there is none.
    mining_claim* claim(int vnum);

  private:
    uint64_t seed_;
    universe_map map_;
    globe_mesh mesh_;
    std::map<std::tuple<int, int, int>, std::unique_ptr<star_system>> systems;
    std::map<std::string, std::unique_ptr<starport_layout>> starports;
    std::map<int, std::unique_ptr<mining_claim>> claims;
};
