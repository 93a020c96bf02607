#pragma once
// The star map sector cache: 16 x 16 cells per sector, asked for in batches of at most 256 sectors,
// 100 ms apart, through the framework's event queue. A lookup never waits: it answers 0 for a sector
// not held and, while the player is in the game, queues a request for it (once until the cache is
// cleared).
//
// Fast path: a star map repaint reads every visible cell (two million at one pixel per light-year), and
// a hash probe per cell costs more than the whole budget. Neighbouring cells almost always lie in the
// sector of the previous read, and the sectors of one screen row are read again by the next fifteen
// rows, so found sectors are remembered in a small direct-mapped table indexed by the sector's
// position (256 entries: a screen row of up to 256 sectors, or a column of as many, never collide).
// A read inside a remembered sector costs a compare and an index. Sectors are only ever deleted by
// make_room() and clear(), which forget them all.
//
// Limits: sectors held and requests outstanding together stay under `most_sectors`. At the limit the
// sectors and requests farthest from every star map view (views()) are dropped; a dropped sector is
// asked for again when a view reads it. While everything held lies in view there is no room, and a
// missing sector is not asked for (its answer could not be kept) until the views move.

#include <cstdint>
#include <deque>
#include <memory>

#include "foundation/velk_3d_coord_hash_table.h"
#include "game/cache_views.h"
#include "game/model_limits.h"

class game_server_port;
namespace qvclient_rpc {
class interstellar_scanner_data;
}

struct star_map_sector {
    int32_t x = 0, y = 0, universe = 0;  // origin: x and y multiples of 16
    uint32_t cells[256] = {};            // index (x - origin x) * 16 + (y - origin y)
};

struct sector_request {
    int32_t x, y, universe;
    bool queued = true;    // false once sent
    bool dropped = false;  // still queued but no longer wanted: the batch skips it
};

class sector_cache {
  public:
    explicit sector_cache(game_server_port* port, int most_sectors = MOST_SECTORS)
        : port_(port), most_sectors_(most_sectors), alive_(std::make_shared<char>()) {}
    ~sector_cache() { clear(); }
    sector_cache(const sector_cache&) = delete;
    sector_cache& operator=(const sector_cache&) = delete;

    // The cell word at (x, y) in `universe`; 0 when its sector is not held (and then requested).
    uint32_t get_sector_cell(int32_t x, int32_t y, int32_t universe) {
        const int32_t x0 = x & ~15, y0 = y & ~15;
        const star_map_sector* s = recent_[recent_index(x0, y0)];
        if (s && s->x == x0 && s->y == y0 && s->universe == universe)
            return s->cells[(x - x0) * 16 + (y - y0)];
        return get_sector_cell_slow(x, y, universe);
    }
    // The cells (x .. x + count - 1, y) into out[0 .. count - 1], as count get_sector_cell calls would
    // give them (missing sectors are requested), with one sector look-up per 16 cells. Cells past the
    // end of the 32-bit range read as 0.
    void get_sector_row(int32_t x, int32_t y, int32_t universe, int count, uint32_t* out);
    // The sector with origin (x0, y0), multiples of 16, or null when it is not held (and then it is
    // requested, as get_sector_cell would).
    const star_map_sector* get_sector(int32_t x0, int32_t y0, int32_t universe) {
        if (const star_map_sector* s = recent_[recent_index(x0, y0)]; is_at(s, x0, y0, universe))
            return s;
        get_sector_cell_slow(x0, y0, universe);
        const star_map_sector* s = recent_[recent_index(x0, y0)];
        return is_at(s, x0, y0, universe) ? s : nullptr;
    }
    // The held sector with that origin, or null; never requests.
    const star_map_sector* find_sector(int32_t x0, int32_t y0, int32_t universe) const {
        return table_.find(x0, y0, universe);
    }

    void apply_int_scan_data(const qvclient_rpc::interstellar_scanner_data& message);

    // Changes whenever any held cell may have changed or a sector was deleted: pictures made from
    // the cells are current while it stays the same.
    uint64_t revision() const { return revision_; }

    // The star map views register what they show here.
    cache_views& views() { return views_; }

    int count() const { return table_.count(); }
    int pending_count() const { return pending_.count(); }
    int queued_count() const { return static_cast<int>(queue_.size()); }
    // Deletes every sector and request. A batch event still waiting finds an empty queue.
    void clear();

  private:
    static constexpr int recent_size = 256;
    static unsigned recent_index(int32_t x0, int32_t y0) {
        return ((static_cast<uint32_t>(x0) >> 4) + (static_cast<uint32_t>(y0) >> 4) * 17u) &
               (recent_size - 1);
    }
    static bool is_at(const star_map_sector* s, int32_t x0, int32_t y0, int32_t universe) {
        return s && s->x == x0 && s->y == y0 && s->universe == universe;
    }
    uint32_t get_sector_cell_slow(int32_t x, int32_t y, int32_t universe);
    void request(int32_t x0, int32_t y0, int32_t universe);
    // Posts the batch event unless one is waiting, no sooner than BATCH_DELAY_MS after the last batch.
    void post_batch();
    void send_batch();
    // True when one more sector or request fits, after dropping what lies farthest from every view
    // if it must.
    bool make_room();
    void forget_request(sector_request* entry);

    game_server_port* port_;
    const int most_sectors_;
    cache_views views_;
    uint64_t no_room_generation_ = UINT64_MAX;  // the views' generation at which nothing could go
    velk_3d_coord_hash_table<star_map_sector> table_;
    velk_3d_coord_hash_table<sector_request> pending_;
    std::deque<sector_request*> queue_;
    const star_map_sector* recent_[recent_size] = {};
    uint64_t revision_ = 0;
    bool batch_posted_ = false;
    bool batch_sent_ = false;
    uint64_t last_batch_ms_ = 0;
    std::shared_ptr<char> alive_;  // batch events hold a weak reference, so they outlive the cache safely
};
