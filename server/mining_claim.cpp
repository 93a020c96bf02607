/*
 * Generates a claim's cubes from the world seed and its number, so the same claim always starts
 * the same. The cubes are stored as bytes in one vector indexed (z * side + y) * side + x, and
 * every accessor checks bounds through contains. dig is the only change after construction, and
 * fill_block and mineral_counts read the current state, so dug cubes show in both.
 */
#include "server/mining_claim.h"

#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "server/world_random.h"

#include <cmath>
#include <map>

namespace {

const int mineral_values[] = {10, 11, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25,
                              26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};

}  // namespace

const char* mineral_name(int material) {
    switch (material) {
        case 10:
            return "amethyst crystal";
        case 11:
            return "cobalt ore";
        case 15:
            return "cinnabar";
        case 16:
            return "copper ore";
        case 19:
            return "gold ore";
        case 22:
            return "sulphur";
        case 23:
            return "ice";
        case 27:
            return "malachite";
        case 29:
            return "lapis";
        case 37:
            return "titanium ore";
        default:
            return material >= 10 ? "trace minerals" : "rock";
    }
}

mining_claim::mining_claim(uint64_t seed, int vnum) : vnum_(vnum), cubes(side * side * depth, 0) {
    uint64_t claim_seed = world_hash(seed, 6000, vnum);
    world_rng waves(claim_seed);
    double phase_a = waves.between(0, 6.28), phase_b = waves.between(0, 6.28);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Gentle hills: the surface lies between depth 0 and 3.
            double hill = std::sin(x * 0.35 + phase_a) + std::cos(y * 0.29 + phase_b);
            // hill lies within -2..2, so top runs from lround(0) = 0 to lround(3) = 3; cells above
            // top stay empty.
            int top = static_cast<int>(std::lround(1.5 + hill * 0.75));
            for (int z = 0; z < depth; ++z) {
                uint8_t value = 0;
                if (z >= top) {
                    // Rock by depth: at z 7 under a top of 2 the cube is 2. About one solid cube
                    // in twenty becomes a mineral, picked with hash bits above the ones used for
                    // the 5% test.
                    value = z < 5 ? 1 : z < 11 ? 2 : 3;
                    uint64_t h = world_hash(claim_seed, x, y, z);
                    if (h % 100 < 5)
                        value = static_cast<uint8_t>(mineral_values[(h >> 8) % std::size(mineral_values)]);
                }
                cubes[(z * side + y) * side + x] = value;
            }
        }
    }
}

bool mining_claim::contains(int x, int y, int z) const {
    return x >= 0 && x < side && y >= 0 && y < side && z >= 0 && z < depth;
}

int mining_claim::cube(int x, int y, int z) const {
    return contains(x, y, z) ? cubes[(z * side + y) * side + x] : 0;
}

int mining_claim::dig(int x, int y, int z) {
    if (!contains(x, y, z))
        return 0;
    uint8_t& cell = cubes[(z * side + y) * side + x];
    const int held = cell;
    cell = 0;
    return held;
}

int mining_claim::surface_depth(int x, int y) const {
    for (int z = 0; z < depth; ++z)
        if (cube(x, y, z) != 0)
            return z;
    // A column dug out completely reports depth, 16.
    return depth;
}

bool mining_claim::fill_block(int x0, int y0, int z0,
                              qvclient_rpc::mining_surface_block_data* message) const {
    // Because side and depth are multiples of block, an aligned origin inside the claim means the
    // whole block is inside.
    if (x0 % block != 0 || y0 % block != 0 || z0 % block != 0 || !contains(x0, y0, z0))
        return false;
    message->set_x(x0);
    message->set_y(y0);
    message->set_z(z0);
    message->set_claim_vnum(vnum_);
    // Cleared first so a reused message does not collect two blocks. Cubes go out x fastest, then
    // y, then z, the same order as storage.
    message->clear_cubes();
    for (int z = 0; z < block; ++z)
        for (int y = 0; y < block; ++y)
            for (int x = 0; x < block; ++x)
                message->add_cubes(static_cast<uint32_t>(cube(x0 + x, y0 + y, z0 + z)));
    return true;
}

std::vector<std::pair<int, int>> mining_claim::mineral_counts() const {
    std::map<int, int> counts;
    for (uint8_t value : cubes)
        if (value >= 10)
            ++counts[value];
    // The map sorts by material, so pairs come out in rising value.
    return {counts.begin(), counts.end()};
}
