#pragma once
// Mining claims: a 32 x 32 cell area, 16 cubes deep (z grows downwards from the surface at 0), served to the
// client in 4x4x4 blocks. Materials: 0 empty, 1-3 rock, 10 and above minerals.
#include <cstdint>
#include <string>
#include <vector>

namespace qvclient_rpc {
class mining_surface_block_data;
}

class mining_claim {
  public:
    static constexpr int side = 32;
    static constexpr int depth = 16;
    static constexpr int block = 4;

    mining_claim(uint64_t seed, int vnum);
    int vnum() const { return vnum_; }
    bool contains(int x, int y, int z) const;
    int cube(int x, int y, int z) const;  // 0 outside the claim
    // The first non-empty depth of a column.
    int surface_depth(int x, int y) const;
    // False when the origin is not a block origin inside the claim.
    bool fill_block(int x0, int y0, int z0, qvclient_rpc::mining_surface_block_data* message) const;
    // Empties the cube (the spider dug it out) and returns what it held; 0 outside the claim.
    int dig(int x, int y, int z);
    // Counts of each material in the claim, mineral values only.
    std::vector<std::pair<int, int>> mineral_counts() const;

  private:
    int vnum_;
    std::vector<uint8_t> cubes;
};

const char* mineral_name(int material);
