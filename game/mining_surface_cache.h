#pragma once
// Mining surfaces: one cache per mining claim of 4 x 4 x 4 blocks of cube materials, asked for in
// batches of at most 256 blocks, 100 ms apart, through the framework's event queue. Unlike star map
// sectors, a sent block request is forgotten at once, so a block whose answer never came is asked
// for again by a later lookup.
//
// Limits: the blocks held and the requests queued over all claims stay under `most_blocks`. At the
// limit the blocks and requests farthest from every mining view (views()) are dropped, to be asked
// for again when a view reads them; while everything held lies in view there is no room, and a
// missing block is not asked for (its answer could not be kept) until the view moves.

#include <cstdint>
#include <deque>
#include <memory>

#include "foundation/velk_3d_coord_hash_table.h"
#include "foundation/velk_void_pointer_intmap.h"
#include "game/cache_views.h"
#include "game/model_limits.h"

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
    bool dropped = false;  // no longer wanted: leaves the queue unsent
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
    bool batch_posted = false;
    bool batch_sent = false;
    uint64_t last_batch_ms = 0;
};

class mining_surface_caches {
  public:
    explicit mining_surface_caches(game_server_port* port, long long most_blocks = MOST_MINING_BLOCKS)
        : port_(port), most_blocks_(most_blocks), alive_(std::make_shared<char>()) {}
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
    long long queued_count() const { return requests_held_; }
    // The mining views register what they show here (space: the claim).
    cache_views& views() { return views_; }
    void clear();

  private:
    // Posts the claim's batch event unless one is waiting, no sooner than BATCH_DELAY_MS after its
    // last batch.
    void post_batch(mining_surface_cache* cache);
    void send_batch(int32_t claim_vnum);
    // True when one more block or request fits, after dropping what lies farthest from every view
    // if it must.
    bool make_room();

    game_server_port* port_;
    const long long most_blocks_;
    cache_views views_;
    uint64_t no_room_generation_ = UINT64_MAX;  // the views' generation at which nothing could go
    long long requests_held_ = 0;
    velk_void_pointer_intmap caches_;
    long long blocks_held_ = 0;
    std::shared_ptr<char> alive_;
};
