// The universe is a pure function of its seed, and every generated piece is one the client can use.
#include "server/game_world.h"

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Everything the world would ever send, as bytes.
std::string world_bytes(uint64_t seed) {
    // world_bytes turns everything the world could send into one string: the raw bytes of each
    // cell word, then for each system its scanner message, the starport layout and a mining block
    // for each body that has them, and a surface for its last body, and finally the flux numbers
    // and the template mesh.
    game_world world(seed);
    std::string bytes;
    const universe_map& map = world.map();
    // Universe, then row y, then column x: the same fixed visiting order on every call, so equal
    // worlds give equal byte strings.
    for (int u = universe_map::first_universe;
         u < universe_map::first_universe + universe_map::universe_count; ++u)
        for (int y = 0; y < universe_map::cells_per_side; ++y)
            for (int x = 0; x < universe_map::cells_per_side; ++x) {
                uint32_t word = map.cell_word(u, x, y);
                // The word goes in as its in-memory bytes, so the string depends on the host's
                // byte order; it is only compared with strings built in the same run.
                bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
                if (const star_system* system = world.system_at(u, x, y)) {
                    qvclient_rpc::system_scanner_body_data message;
                    system->fill_message(&message);
                    bytes += message.SerializeAsString();
                    for (const system_body& body : system->all_bodies()) {
                        // starport_at is keyed by the body's location text and gives null for
                        // bodies without a port.
                        if (const starport_layout* port = world.starport_at(body.location)) {
                            qvclient_rpc::starport_data layout;
                            port->fill_message(&layout);
                            bytes += layout.SerializeAsString();
                        }
                        // A body without a claim gives null here; the mining test below shows that
                        // claim(0) and unknown vnums return null.
                        if (const mining_claim* claim = world.claim(body.claim_vnum)) {
                            qvclient_rpc::mining_surface_block_data block;
                            // One fixed block at (12, 8, 4) for each claim; the bool result is not
                            // checked, and whatever the message holds is appended.
                            claim->fill_block(12, 8, 4, &block);
                            bytes += block.SerializeAsString();
                        }
                    }
                    qvclient_rpc::planet_surface_data surface;
                    // Only the last body in each system gets a surface, built from the seed and
                    // the shared template mesh.
                    fill_surface_message(seed, world.template_mesh(), system->all_bodies().back(), &surface);
                    bytes += surface.SerializeAsString();
                }
            }
    for (const flux_link& f : map.all_fluxes())
        bytes += std::to_string(f.x1 + f.y1 * 100 + f.z2 * 10000) + ",";
    qvclient_rpc::gl_mesh mesh;
    fill_mesh_message(world.template_mesh(), &mesh);
    return bytes + mesh.SerializeAsString();
}

}  // namespace

// Building the same seed twice must give identical bytes, and the next seed must differ somewhere
// in them.
TEST(WorldGenerator, SameSeedSameBytesOtherSeedOtherBytes) {
    std::string first = world_bytes(4103);
    EXPECT_EQ(first, world_bytes(4103));
    EXPECT_NE(first, world_bytes(4104));
}

// Checks the bit layout of a cell word: content in bits 0-3, flux scheme in bits 6-7, three 2-bit
// nebula levels in bits 8-13, and scan state in bits 24-25.
TEST(WorldGenerator, CellWordsUseTheStarMapLayout) {
    game_world world(4103);
    const universe_map& map = world.map();
    std::set<uint32_t> contents, scan_states;
    int nebulae = 0;
    // Universes 1 and 2, each 64 by 64 cells, are scanned.
    for (int u = 1; u <= 2; ++u)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t word = map.cell_word(u, x, y);
                uint32_t content = word & 0xF;
                // Content values 10 to 13 never occur.
                EXPECT_TRUE(content <= 9 || content == 14 || content == 15) << word;
                // The mask covers bits 4-5 and 14-23, which are the gaps between the fields, so
                // any stray bit fails here.
                EXPECT_EQ(word & 0x00FFC030u, 0u) << "bits outside the layout are set: " << word;
                contents.insert(content);
                scan_states.insert((word >> 24) & 3);
                // A cell counts as nebula when any of its three nebula levels is non-zero.
                nebulae += (word & 0x3F00) != 0;
            }
    for (uint32_t type = 1; type <= 9; ++type)
        EXPECT_TRUE(contents.count(type)) << "no star of type " << type;
    EXPECT_TRUE(contents.count(14));
    EXPECT_TRUE(contents.count(15));
    EXPECT_EQ(scan_states.size(), 4u);
    EXPECT_GT(nebulae, 50);
    // The home cell (1, 8, 8) holds a type 5 star, and reads outside the map (universe 0, x of -1)
    // give 0 instead of failing.
    EXPECT_EQ(map.star_type_at(1, 8, 8), 5);
    EXPECT_EQ(map.cell_word(0, 8, 8), 0u);
    EXPECT_EQ(map.cell_word(1, -1, 8), 0u);
}

TEST(WorldGenerator, SectorsAndFluxes) {
    game_world world(4103);
    const universe_map& map = world.map();
    std::vector<uint32_t> cells;
    // Sectors are 16 by 16 cells, so a valid origin yields 256 words.
    ASSERT_TRUE(map.sector_cells(1, 0, 0, &cells));
    ASSERT_EQ(cells.size(), 256u);
    // With index y*16 + x, cell (8, 8) sits at 136; it is the home star of type 5.
    EXPECT_EQ(cells[8 * 16 + 8] & 0xF, 5u);             // index y*16 + x
    // Only multiples of 16 are sector origins, so (8, 0) is refused.
    EXPECT_FALSE(map.sector_cells(1, 8, 0, &cells));    // not a sector origin
    EXPECT_FALSE(map.sector_cells(1, -16, 0, &cells));  // outside the map
    EXPECT_FALSE(map.sector_cells(3, 0, 0, &cells));    // no such universe

    bool crosses = false;
    for (const flux_link& f : map.all_fluxes()) {
        // Both ends of every flux lie on content-15 cells, and flux_at finds a link at the far
        // end.
        EXPECT_EQ(map.cell_word(f.z1, f.x1, f.y1) & 0xF, 15u);
        EXPECT_EQ(map.cell_word(f.z2, f.x2, f.y2) & 0xF, 15u);
        EXPECT_EQ(map.flux_at(f.z2, f.x2, f.y2) != nullptr, true);
        // At least one flux must join two different universes.
        crosses = crosses || f.z1 != f.z2;
    }
    EXPECT_TRUE(crosses);
    EXPECT_GE(map.all_fluxes().size(), 10u);
    EXPECT_FALSE(map.fluxes_touching_sector(1, 0, 0).empty());  // the one next to home
}

TEST(WorldGenerator, SystemsHaveStarPlanetsAndMoonsThreeDeep) {
    game_world world(4103);
    const star_system* home = world.system_at(1, 8, 8);
    ASSERT_NE(home, nullptr);
    // The star is body 0, and its location is the bare "u<universe> <x> <y>" with no orbit path.
    EXPECT_EQ(home->all_bodies()[0].kind, body_kind_star);
    EXPECT_EQ(home->all_bodies()[0].location, "u1 8 8");
    ASSERT_NE(home->starport_body(), nullptr);
    // The orbit path is appended after the coordinates: the home port is on the third body that
    // circles the star.
    EXPECT_EQ(home->starport_body()->location, "u1 8 8 3");
    size_t deepest = 0;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            if (const star_system* system = world.system_at(1, x, y))
                for (const system_body& body : system->all_bodies()) {
                    // The orbit path length is the nesting depth: 0 for the star, 1 for a planet,
                    // 2 for a moon and 3 for a moon's moon.
                    deepest = std::max(deepest, body.orbit_path.size());
                    EXPECT_GT(body.rotation_period, 0.0);
                    EXPECT_GT(body.radius, 0.0);
                    EXPECT_GT(body.influence_radius, body.radius);
                    EXPECT_GT(body.mass, 0.0);
                    EXPECT_GT(body.temperature, 0.0);
                    if (!body.children.empty()) {
                        const system_body& first = system->all_bodies()[body.children[0]];
                        // A body's first child orbits outside the parent's surface.
                        EXPECT_GT(first.orbit_radius, body.radius) << body.location;
                    }
                    if (body.parent >= 0) {
                        // Looking a body up by its location must return this very element.
                        EXPECT_EQ(system->find(body.location), &body);
                    }
                }
    EXPECT_EQ(deepest, 3u);
    // A system exists at (1, 0, 0) exactly when the star type there is non-zero; only that one
    // cell is checked.
    EXPECT_EQ(world.system_at(1, 0, 0) == nullptr, world.map().star_type_at(1, 0, 0) == 0);
}

TEST(WorldGenerator, LocationTexts) {
    int u = 0, x = 0, y = 0;
    std::vector<int> path;
    EXPECT_EQ(format_location(1, -3, 8, {2, 1}), "u1 -3 8 2 1");
    ASSERT_TRUE(parse_location("u1 -3 8 2 1", &u, &x, &y, &path));
    EXPECT_EQ(x, -3);
    EXPECT_EQ(path, (std::vector<int>{2, 1}));
    // The rejected texts are: empty, a wrong prefix, too few coordinates, a non-number step, a
    // step of 0, seven steps, and a wrong letter.
    for (const char* bad : {"", "i0", "u1 2", "u1 2 3 x", "u1 2 3 0", "u1 2 3 1 1 1 1 1 1 1", "x1 2 3"})
        EXPECT_FALSE(parse_location(bad, &u, &x, &y, &path)) << bad;
}

TEST(WorldGenerator, MeshAndSurfacesMatch) {
    game_world world(4103);
    qvclient_rpc::gl_mesh mesh;
    fill_mesh_message(world.template_mesh(), &mesh);
    // The shared mesh has 642 points, and every per-point array has one entry for each point.
    EXPECT_EQ(mesh.point_count(), 642);
    EXPECT_EQ(mesh.x_size(), 642);
    EXPECT_EQ(mesh.nz_size(), 642);
    // One layer per level of detail, coarsest first, all over the same points.
    ASSERT_EQ(mesh.layers_size(), 4);
    // Each level of detail holds four times the triangles of the one before it: 20 times 4 to the
    // power l.
    const int triangles[4] = {20, 80, 320, 1280};
    for (int l = 0; l < 4; ++l) {
        const auto& layer = mesh.layers(l);
        EXPECT_EQ(layer.triangle_count(), triangles[l]);
        for (int i = 0; i < layer.triangle_count(); ++i) {
            EXPECT_LT(layer.a(i), mesh.point_count());
            EXPECT_LT(layer.b(i), mesh.point_count());
            EXPECT_LT(layer.c(i), mesh.point_count());
        }
    }
    for (int i = 0; i < mesh.point_count(); ++i) {
        // This is the squared length, so every point lies on the unit sphere within 1e-4.
        float length = mesh.x(i) * mesh.x(i) + mesh.y(i) * mesh.y(i) + mesh.z(i) * mesh.z(i);
        EXPECT_NEAR(length, 1.0f, 1e-4f);
    }
    const system_body* body = world.system_at(1, 8, 8)->starport_body();
    qvclient_rpc::planet_surface_data surface;
    // The surface carries one height and one colour for each template mesh point, and is tagged
    // with the body's location text.
    fill_surface_message(world.seed(), world.template_mesh(), *body, &surface);
    EXPECT_EQ(surface.point_count(), 642);
    EXPECT_EQ(surface.heights_size(), 642);
    EXPECT_EQ(surface.colors_size(), 642);
    EXPECT_EQ(surface.body_location_string(), body->location);
}

TEST(WorldGenerator, StarportsHaveBothLayoutsAndTwoWayExits) {
    game_world world(4103);
    std::set<bool> layouts;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            if (const star_system* system = world.system_at(1, x, y))
                if (const system_body* body = system->starport_body()) {
                    const starport_layout* port = world.starport_at(body->location);
                    ASSERT_NE(port, nullptr);
                    // hex_layout is a bool, so a set of size 2 means both layouts occur in
                    // universe 1.
                    layouts.insert(port->hex_layout);
                    ASSERT_FALSE(port->rooms.empty());
                    EXPECT_EQ(port->rooms[0].short_desc, "Docking Ring");
                    for (size_t i = 0; i < port->rooms.size(); ++i)
                        for (int slot = 0; slot < 8; ++slot) {
                            // A negative slot value means no exit in that direction.
                            int other = port->rooms[i].exits[slot];
                            if (other < 0)
                                continue;
                            ASSERT_LT(other, static_cast<int>(port->rooms.size()));
                            // Slot + 4 mod 8 is the opposite direction: slot 1 of room i leads to
                            // a room whose slot 5 leads back to i.
                            EXPECT_EQ(port->rooms[other].exits[(slot + 4) % 8], static_cast<int>(i));
                            if (port->hex_layout) {
                                // Hex layouts never use slots 2 and 6.
                                EXPECT_TRUE(slot != 2 && slot != 6);
                            }
                        }
                }
    EXPECT_EQ(layouts.size(), 2u);
    // The home system's first body has no port, and an unparsable location gives null instead of
    // an error.
    EXPECT_EQ(world.starport_at("u1 8 8 1"), nullptr);
    EXPECT_EQ(world.starport_at("garbage"), nullptr);
}

TEST(WorldGenerator, MiningClaimsServeFourByFourBlocks) {
    game_world world(4103);
    const system_body* body = world.system_at(1, 8, 8)->starport_body();
    ASSERT_NE(body->claim_vnum, 0);
    const mining_claim* claim = world.claim(body->claim_vnum);
    ASSERT_NE(claim, nullptr);
    qvclient_rpc::mining_surface_block_data block;
    // Blocks are 4 by 4 by 4 cubes at origins that are multiples of 4.
    ASSERT_TRUE(claim->fill_block(4, 8, 12, &block));
    ASSERT_EQ(block.cubes_size(), 64);
    // Inside a block, index z*16 + y*4 + x: index 27 = 1*16 + 2*4 + 3 is cube (4+3, 8+2, 12+1).
    EXPECT_EQ(static_cast<int>(block.cubes(1 * 16 + 2 * 4 + 3)), claim->cube(4 + 3, 8 + 2, 12 + 1));
    // An x of 5 is not a multiple of 4, so the block is refused.
    EXPECT_FALSE(claim->fill_block(5, 8, 12, &block));
    // An x of 32 is aligned but lies past the claim, so it is refused too.
    EXPECT_FALSE(claim->fill_block(32, 0, 0, &block));
    EXPECT_FALSE(claim->mineral_counts().empty());
    std::set<int> materials;
    // The column at (0, 0), read down its full depth, must hold at least three materials.
    for (int z = 0; z < mining_claim::depth; ++z) materials.insert(claim->cube(0, 0, z));
    EXPECT_GE(materials.size(), 3u);
    // Vnums that were never issued, zero and negative ones all give null.
    EXPECT_EQ(world.claim(body->claim_vnum + 90), nullptr);
    EXPECT_EQ(world.claim(0), nullptr);
    EXPECT_EQ(world.claim(-5), nullptr);
}

TEST(WorldGenerator, ShowcaseHoldsEveryKindOfCell) {
    game_world world(4103);
    const universe_map& map = world.map();
    const map_cell s = universe_map::showcase_origin;
    std::set<uint32_t> stars, nebulae, schemes, scans;
    int dead_zones = 0;
    for (int y = s.y; y < s.y + universe_map::showcase_height; ++y)
        for (int x = s.x; x < s.x + universe_map::showcase_width; ++x) {
            const uint32_t word = map.cell_word(s.universe, x, y);
            const uint32_t content = word & 0xF;
            if (content >= 1 && content <= 9)
                stars.insert(content);
            // Content 14 counts as a dead zone.
            dead_zones += content == 14;
            if (content == 15) {
                // Flux cells carry a scheme in bits 6-7; the showcase must use schemes 0, 1 and 2,
                // and each flux cell must have a link.
                schemes.insert((word >> 6) & 3);
                EXPECT_NE(map.flux_at(s.universe, x, y), nullptr);
            }
            for (int colour = 0; colour < 3; ++colour)
                if (uint32_t level = (word >> (8 + 2 * colour)) & 3)
                    nebulae.insert(colour * 4 + level);
            scans.insert((word >> 24) & 3);
        }
    EXPECT_EQ(stars.size(), 9u);
    EXPECT_EQ(nebulae.size(), 9u);
    EXPECT_EQ(schemes, (std::set<uint32_t>{0, 1, 2}));
    EXPECT_EQ(scans, (std::set<uint32_t>{0, 1, 2, 3}));
    EXPECT_GE(dead_zones, 1);
    // Random fluxes keep out of it: its flux ends are the three of its own.
    int ends_inside = 0;
    for (const flux_link& f : map.all_fluxes())
        ends_inside +=
            universe_map::in_showcase(f.z1, f.x1, f.y1) + universe_map::in_showcase(f.z2, f.x2, f.y2);
    EXPECT_EQ(ends_inside, 4);
}

TEST(WorldGenerator, TheSpiderDigsCubesOutOfTheClaim) {
    game_world world(4103);
    mining_claim* claim = world.claim(world.system_at(1, 8, 8)->starport_body()->claim_vnum);
    ASSERT_NE(claim, nullptr);
    // surface_depth gives the z of the top cube in column (16, 16); it must be inside the claim
    // for the dig to hit a cube.
    const int depth = claim->surface_depth(16, 16);
    ASSERT_LT(depth, mining_claim::depth);
    const int held = claim->cube(16, 16, depth);
    // dig returns the material it removed and leaves 0 behind, so a second dig there, or a dig
    // outside the claim, returns 0.
    EXPECT_EQ(claim->dig(16, 16, depth), held);
    EXPECT_EQ(claim->cube(16, 16, depth), 0);
    EXPECT_EQ(claim->dig(16, 16, depth), 0);
    EXPECT_EQ(claim->dig(-1, 16, 0), 0);
    EXPECT_EQ(claim->dig(16, 16, mining_claim::depth), 0);
    // Kept by the world: the next look at the claim sees the hole.
    EXPECT_EQ(world.claim(claim->vnum())->cube(16, 16, depth), 0);
}
