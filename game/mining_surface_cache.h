#pragma once
// Mining surfaces: one cache per mining claim of 4 x 4 x 4 blocks of cube materials, asked for in
// batches of at most 256 blocks, 100 ms apart, through the framework's event queue. Unlike star map
// sectors, a sent block request is forgotten at once, so a block whose answer never came is asked
// for again by a later lookup.

#include <cstdint>
#include <deque>
#include <memory>

#include "foundation/velk_3d_coord_hash_table.h"
#include "foundation/velk_void_pointer_intmap.h"

class game_server_port;
namespace qvclient_rpc {
class mining_surface_data;
class mining_surface_block_data;
}  // namespace qvclient_rpc

struct mining_block {
    int32_t x = 0, y = 0, z = 0;  // origin, multiples of 4
    uint8_t cubes[64] = {};       // index (x - origin x) * 16 + (y - origin y) * 4 + (z - origin z)
};

struct mining_block_request {
    int32_t x, y, z;
};

class mining_surface_cache {
  public:
    explicit mining_surface_cache(int32_t claim) : claim_vnum(claim) {}
    ~mining_surface_cache();
    mining_surface_cache(const mining_surface_cache&) = delete;
    mining_surface_cache& operator=(const mining_surface_cache&) = delete;

    const mining_block* find_block(int32_t x0, int32_t y0, int32_t z0) const {
        return blocks.find(x0, y0, z0);
    }

    const int32_t claim_vnum;
    velk_3d_coord_hash_table<mining_block> blocks;
    velk_3d_coord_hash_table<mining_block_request> requests_pending;
    std::deque<mining_block_request*> request_queue;
};

class mining_surface_caches {
  public:
    explicit mining_surface_caches(game_server_port* port) : port_(port), alive_(std::make_shared<char>()) {}
    ~mining_surface_caches() { clear(); }
    mining_surface_caches(const mining_surface_caches&) = delete;
    mining_surface_caches& operator=(const mining_surface_caches&) = delete;

    mining_surface_cache* find(int32_t claim_vnum) const {
        return static_cast<mining_surface_cache*>(caches_.find(claim_vnum));
    }
    // Null (with a log line) only when the number of claims is at its limit.
    mining_surface_cache* get_or_create(int32_t claim_vnum);

    // The cube byte at (x, y, z); 0 while unknown (and then requested). A null cache answers 0.
    uint8_t request_mining_cube_data(mining_surface_cache* cache, int32_t x, int32_t y, int32_t z);
    // Whether any of the 27 cells around (x, y, z), itself included, is a known empty cube. Cells
    // outside the 32-bit range count as not held.
    bool is_exposed(const mining_surface_cache* cache, int32_t x, int32_t y, int32_t z) const;

    void apply_mblock_data(const qvclient_rpc::mining_surface_data& message);
    void apply_mclaim_reset(const qvclient_rpc::mining_surface_block_data& message);

    int claim_count() const { return caches_.count(); }
    long long block_count() const { return blocks_held_; }
    void clear();

  private:
    void post_batch(int32_t claim_vnum, int delay_ms);
    void send_batch(int32_t claim_vnum);

    game_server_port* port_;
    velk_void_pointer_intmap caches_;
    long long blocks_held_ = 0;
    std::shared_ptr<char> alive_;
};
