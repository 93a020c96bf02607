/*
 * Keeps one cache of 4 x 4 x 4 cube blocks per mining claim and fetches missing blocks from the
 * server. A lookup that misses records a request in the claim's pending table and queue.
 * post_batch then schedules one send_batch per claim through the event queue, and send_batch packs
 * and forgets up to MOST_PER_REQUEST requests. apply_mblock_data stores the answers. blocks_held_
 * and requests_held_ count over all claims, and make_room trims whatever lies farthest from the
 * registered views when their sum reaches the limit.
 */
#include "game/mining_surface_cache.h"

#include <algorithm>
#include <vector>

#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "game/game_server_port.h"
#include "game/model_limits.h"

// Every queued request is also in requests_pending, since sent ones leave both and dropped ones
// leave the queue in make_room. Deleting the pending table therefore frees the queue's entries
// too.
mining_surface_cache::~mining_surface_cache() {
    blocks.for_each([](int32_t, int32_t, int32_t, void* value) { delete static_cast<mining_block*>(value); });
    requests_pending.for_each(
        [](int32_t, int32_t, int32_t, void* value) { delete static_cast<mining_block_request*>(value); });
}

mining_surface_cache* mining_surface_caches::get_or_create(int32_t claim_vnum) {
    if (mining_surface_cache* cache = find(claim_vnum))
        return cache;
    // Past MOST_MINING_CLAIMS (1024) a new claim gets no cache, and callers treat null as nothing
    // to do.
    if (caches_.count() >= MOST_MINING_CLAIMS) {
        if (log_level >= 1)
            log_printf(
                "Error in mining_surface_caches::get_or_create(), already %d claims; claim %d skipped.\n",
                MOST_MINING_CLAIMS, claim_vnum);
        return nullptr;
    }
    auto* cache = new mining_surface_cache(claim_vnum);
    caches_.store(cache, claim_vnum);
    return cache;
}

uint8_t mining_surface_caches::request_mining_cube_data(mining_surface_cache* cache, int32_t x, int32_t y,
                                                        int32_t z) {
    if (!cache)
        return 0;
    // Masking rounds down to the block origin, negatives included. (-1, 5, 2) has origin (-4, 4,
    // 0) and cube index 3 * 16 + 1 * 4 + 2 = 54.
    const int32_t x0 = x & ~3, y0 = y & ~3, z0 = z & ~3;
    if (const mining_block* block = cache->blocks.find(x0, y0, z0))
        return block->cubes[(x - x0) * 16 + (y - y0) * 4 + (z - z0)];
    if (cache->requests_pending.find(x0, y0, z0))
        return 0;
    // At the limit a request is only made if make_room frees a place. Otherwise the cube reads 0
    // and a later lookup tries again.
    if (blocks_held_ + requests_held_ >= most_blocks_ && !make_room())
        return 0;
    if (log_level >= 2)
        log_printf("mining_surface_cache::request_mining_cube_data() %3d, %3d, %3d\n", x0, y0, z0);
    auto* entry = new mining_block_request{x0, y0, z0};
    cache->requests_pending.store(entry, x0, y0, z0);
    cache->request_queue.push_back(entry);
    requests_held_++;
    post_batch(cache);
    return 0;
}

bool mining_surface_caches::is_exposed(const mining_surface_cache* cache, int32_t x, int32_t y,
                                       int32_t z) const {
    if (!cache)
        return false;
    // The offsets are 64-bit, so x + dx cannot overflow at the ends of the 32-bit range. Only held
    // blocks are read; a cell of an unknown block never counts as empty and is not requested.
    for (int64_t dx = -1; dx <= 1; dx++)
        for (int64_t dy = -1; dy <= 1; dy++)
            for (int64_t dz = -1; dz <= 1; dz++) {
                const int64_t cx = x + dx, cy = y + dy, cz = z + dz;
                if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX || cz < INT32_MIN ||
                    cz > INT32_MAX)
                    continue;
                const int32_t px = static_cast<int32_t>(cx), py = static_cast<int32_t>(cy),
                              pz = static_cast<int32_t>(cz);
                const int32_t x0 = px & ~3, y0 = py & ~3, z0 = pz & ~3;
                const mining_block* block = cache->blocks.find(x0, y0, z0);
                if (block && block->cubes[(px - x0) * 16 + (py - y0) * 4 + (pz - z0)] == 0)
                    return true;
            }
    return false;
}

void mining_surface_caches::post_batch(mining_surface_cache* cache) {
    if (cache->batch_posted)
        return;
    const uint64_t now = get_time_ms();
    // Waits out the rest of BATCH_DELAY_MS since this claim's last batch. Sent at 1000 ms and
    // posted at 1030 ms, the event runs after 70 ms; a claim that never sent runs at once.
    const int delay_ms = cache->batch_sent && now < cache->last_batch_ms + BATCH_DELAY_MS
                             ? int(cache->last_batch_ms + BATCH_DELAY_MS - now)
                             : 0;
    cache->batch_posted = true;
    const int32_t claim_vnum = cache->claim_vnum;
    // The event holds only a weak reference to alive_, which dies with this object, so an event
    // that outlives the caches does not call into them.
    std::weak_ptr<char> alive = alive_;
    velk_post_event(
        [this, alive, claim_vnum] {
            if (alive.lock())
                send_batch(claim_vnum);
        },
        delay_ms);
}

void mining_surface_caches::send_batch(int32_t claim_vnum) {
    // Looked up by claim, since the cache may have been reset or cleared meanwhile; then an empty
    // cache is made and the empty queue ends the call.
    mining_surface_cache* cache = get_or_create(claim_vnum);
    if (cache)
        cache->batch_posted = false;
    if (log_level >= 2)
        log_printf("mining_surface_cache::request_some_mining_cubes() got surface for claim '%d'\n",
                   claim_vnum);
    if (!cache || cache->request_queue.empty()) {
        if (log_level >= 2)
            log_printf("mining_surface_cache::request_some_mining_cubes() - queue empty\n");
        return;
    }
    qvclient_rpc::mining_surface_request message;
    // Each sent entry leaves the pending table and is deleted, so a block whose answer never
    // arrives is requested again by the next lookup that misses it.
    for (int n = 0; n < MOST_PER_REQUEST && !cache->request_queue.empty(); n++) {
        mining_block_request* entry = cache->request_queue.front();
        cache->request_queue.pop_front();
        auto* block = message.add_blocks();
        block->set_x(entry->x);
        block->set_y(entry->y);
        block->set_z(entry->z);
        block->set_claim_vnum(claim_vnum);
        cache->requests_pending.remove(entry->x, entry->y, entry->z);
        delete entry;
        requests_held_--;
    }
    if (port_)
        port_->send_game_packet("msurf_req", message);
    cache->batch_sent = true;
    cache->last_batch_ms = get_time_ms();
    if (!cache->request_queue.empty())
        post_batch(cache);
}

void mining_surface_caches::apply_mblock_data(const qvclient_rpc::mining_surface_data& message) {
    mining_surface_cache* cache = nullptr;
    int skipped = 0;
    for (const auto& data : message.blocks()) {
        // Consecutive blocks of one claim reuse the cache pointer. Blocks of a claim past the
        // claim limit are dropped without counting as skipped.
        if (!cache || cache->claim_vnum != data.claim_vnum())
            cache = get_or_create(data.claim_vnum());
        if (!cache)
            continue;
        mining_block* block = cache->blocks.find(data.x(), data.y(), data.z());
        if (!block) {
            // A block not yet held needs a place just as a request does. If none can be freed, it
            // is counted and reported once after the loop.
            if (blocks_held_ + requests_held_ >= most_blocks_ && !make_room()) {
                skipped++;
                continue;
            }
            block = new mining_block();
            block->x = data.x();
            block->y = data.y();
            block->z = data.z();
            cache->blocks.store(block, data.x(), data.y(), data.z());
            blocks_held_++;
        }
        const int n = data.cubes_size();
        if (n == 64) {
            if (log_level >= 2)
                log_printf("update_mining_block_data(), block %d, %d, %d had %d elements.\n", data.x(),
                           data.y(), data.z(), n);
        } else if (log_level >= 1) {
            log_printf("Error in update_mining_block_data(), block %d, %d, %d had %d elements.\n", data.x(),
                       data.y(), data.z(), n);
        }
        // Cubes beyond those that arrived stay as they were.
        const int copied = n < 64 ? n : 64;
        // Cubes arrive with x fastest, then y, then z. k = 5 is (1, 1, 0) and goes to index 16 + 4
        // = 20.
        for (int k = 0; k < copied; k++)
            block->cubes[(k % 4) * 16 + ((k / 4) % 4) * 4 + k / 16] =
                static_cast<uint8_t>(data.cubes(k) & 255);
    }
    if (skipped > 0 && log_level >= 1)
        log_printf("Error in update_mining_block_data(), already %d blocks; %d new blocks skipped.\n",
                   int(blocks_held_), skipped);
}

bool mining_surface_caches::make_room() {
    // While the views are unchanged since a pass freed too little, another pass would fare no
    // better, so it is skipped.
    if (no_room_generation_ == views_.generation())
        return false;
    // A block is in view when its centre lies within half a block of a view's box.
    constexpr int64_t in_view = 2;
    struct far_entry {
        int64_t distance;
        mining_surface_cache* cache;
        int32_t x, y, z;
        bool request;
    };
    std::vector<far_entry> far;
    caches_.for_each([&](int32_t claim, void* value) {
        auto* cache = static_cast<mining_surface_cache*>(value);
        cache->blocks.for_each([&](int32_t x, int32_t y, int32_t z, void*) {
            // Distances are taken from the block centre, origin + 2 on each axis, in 64-bit.
            // Anything within in_view of a view is kept.
            const int64_t d =
                views_.distance(claim, int64_t(x & ~3) + 2, int64_t(y & ~3) + 2, int64_t(z & ~3) + 2);
            if (d > in_view)
                far.push_back({d, cache, x, y, z, false});
        });
        cache->requests_pending.for_each([&](int32_t x, int32_t y, int32_t z, void*) {
            const int64_t d = views_.distance(claim, int64_t(x) + 2, int64_t(y) + 2, int64_t(z) + 2);
            if (d > in_view)
                far.push_back({d, cache, x, y, z, true});
        });
    });
    std::sort(far.begin(), far.end(),
              [](const far_entry& a, const far_entry& b) { return a.distance > b.distance; });
    // Down to seven eighths, so that the next blocks do not each need a pass of their own.
    const long long target = std::min(most_blocks_ - 1, most_blocks_ - most_blocks_ / 8);
    int dropped_blocks = 0, dropped_requests = 0;
    for (const far_entry& entry : far) {
        if (blocks_held_ + requests_held_ <= target)
            break;
        if (entry.request) {
            // The request leaves the pending table at once but stays in its queue, flagged, until
            // the pass below deletes it.
            entry.cache->requests_pending.remove(entry.x, entry.y, entry.z)->dropped = true;
            requests_held_--;
            dropped_requests++;
        } else {
            delete entry.cache->blocks.remove(entry.x, entry.y, entry.z);
            blocks_held_--;
            dropped_blocks++;
        }
    }
    if (dropped_requests > 0)
        caches_.for_each([](int32_t, void* value) {
            auto* cache = static_cast<mining_surface_cache*>(value);
            std::erase_if(cache->request_queue, [](mining_block_request* entry) {
                if (!entry->dropped)
                    return false;
                delete entry;
                return true;
            });
        });
    if (log_level >= 2)
        log_printf(
            "mining_surface_caches::make_room() - dropped %d blocks and %d requests far from every view\n",
            dropped_blocks, dropped_requests);
    // Success needs room for one more. When even dropping every far entry is not enough, the
    // views' generation is noted so no pass runs until they change.
    if (blocks_held_ + requests_held_ < most_blocks_)
        return true;
    no_room_generation_ = views_.generation();
    if (log_level >= 1)
        log_printf(
            "Error in mining_surface_caches::make_room(), %lld blocks held or asked for lie in view; no room "
            "for more.\n",
            blocks_held_ + requests_held_);
    return false;
}

void mining_surface_caches::apply_mclaim_reset(const qvclient_rpc::mining_surface_block_data& message) {
    auto* cache = static_cast<mining_surface_cache*>(caches_.remove(message.claim_vnum()));
    if (!cache)
        return;
    // The claim's counts leave the totals before the cache and everything in it is deleted.
    blocks_held_ -= cache->blocks.count();
    requests_held_ -= cache->requests_pending.count();
    delete cache;
}

void mining_surface_caches::clear() {
    // Each cache is deleted with its blocks and requests. A batch event still waiting afterwards
    // makes an empty cache for its claim again.
    caches_.for_each([](int32_t, void* value) { delete static_cast<mining_surface_cache*>(value); });
    caches_.clear();
    blocks_held_ = 0;
    requests_held_ = 0;
}
