#pragma once
// A star map for the star map benchmarks: every sector around the origin held, with stars, dead
// zones, nebula clouds, partial scans and fluxes in roughly the reference universe's proportions.

#include <cstdint>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "game/game_model.h"
#include "game/game_server_port.h"

struct bench_port : game_server_port {
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite&) override { return true; }
};

inline uint32_t bench_hash(int64_t x, int64_t y, uint32_t salt) {
    uint64_t h = uint64_t(x) * 0x9e3779b97f4a7c15ull ^ uint64_t(y) * 0xc2b2ae3d27d4eb4full ^ salt;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return uint32_t(h);
}

inline uint32_t bench_cell(int x, int y) {
    const uint32_t roll = bench_hash(x, y, 1) % 1000;
    uint32_t word = 0;
    if (roll < 90)
        word = (1 + bench_hash(x, y, 2) % 9) | (bench_hash(x, y, 3) % 4) << 6;
    else if (roll < 110)
        word = 14;
    else if (roll < 113)
        word = 15 | (bench_hash(x, y, 4) % 3) << 6;
    // Nebulae as clouds over 8 x 8 blocks.
    const uint32_t cloud = bench_hash(x >> 3, y >> 3, 5);
    if (cloud % 4 == 0)
        word |= (1 + (bench_hash(x, y, 6) % 3)) << (8 + 2 * (cloud / 4 % 3));
    const uint32_t scan = bench_hash(x >> 2, y >> 2, 7) % 5;
    word |= (scan == 0 ? 0u : scan == 1 ? 1u : 2u) << 24;
    return (word >> 24) == 0 ? 0 : word;
}

// Sectors covering cells [-reach_x, reach_x) x [-reach_y, reach_y) of universe 1, and a flux per
// 400 cells or so.
inline void fill_bench_world(game_model& model, int reach_x, int reach_y) {
    qvclient_rpc::interstellar_scanner_data message;
    for (int y0 = -reach_y; y0 < reach_y; y0 += 16)
        for (int x0 = -reach_x; x0 < reach_x; x0 += 16) {
            auto* sector = message.add_sectors();
            sector->set_z(1);
            sector->set_x(x0);
            sector->set_y(y0);
            for (int k = 0; k < 256; k++) sector->add_cells(bench_cell(x0 + k % 16, y0 + k / 16));
        }
    model.sectors.apply_int_scan_data(message);
    qvclient_rpc::interstellar_flux_data fluxes;
    const int count = (4 * reach_x * reach_y) / 400;
    for (int i = 0; i < count; i++) {
        auto* f = fluxes.add_fluxes();
        f->set_x1(int(bench_hash(i, 0, 8) % uint32_t(2 * reach_x)) - reach_x);
        f->set_y1(int(bench_hash(i, 0, 9) % uint32_t(2 * reach_y)) - reach_y);
        f->set_z1(1);
        f->set_x2(f->x1() + int(bench_hash(i, 0, 10) % 41) - 20);
        f->set_y2(f->y1() + int(bench_hash(i, 0, 11) % 41) - 20);
        f->set_z2(i % 5 == 0 ? 2 : 1);
    }
    model.fluxes.apply_flux_data(fluxes);
}
