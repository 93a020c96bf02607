#include "game/mining_surface_cache.h"

#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "game/game_server_port.h"
#include "game/model_limits.h"

mining_surface_cache::~mining_surface_cache() {
    blocks.for_each([](int32_t, int32_t, int32_t, void* value) { delete static_cast<mining_block*>(value); });
    requests_pending.for_each(
        [](int32_t, int32_t, int32_t, void* value) { delete static_cast<mining_block_request*>(value); });
}

mining_surface_cache* mining_surface_caches::get_or_create(int32_t claim_vnum) {
    if (mining_surface_cache* cache = find(claim_vnum))
        return cache;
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
    const int32_t x0 = x & ~3, y0 = y & ~3, z0 = z & ~3;
    if (const mining_block* block = cache->blocks.find(x0, y0, z0))
        return block->cubes[(x - x0) * 16 + (y - y0) * 4 + (z - z0)];
    if (cache->requests_pending.find(x0, y0, z0))
        return 0;
    if (log_level >= 2)
        log_printf("mining_surface_cache::request_mining_cube_data() %3d, %3d, %3d\n", x0, y0, z0);
    auto* entry = new mining_block_request{x0, y0, z0};
    cache->requests_pending.store(entry, x0, y0, z0);
    if (cache->request_queue.empty())
        post_batch(cache->claim_vnum, 0);
    cache->request_queue.push_back(entry);
    return 0;
}

bool mining_surface_caches::is_exposed(const mining_surface_cache* cache, int32_t x, int32_t y,
                                       int32_t z) const {
    if (!cache)
        return false;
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

void mining_surface_caches::post_batch(int32_t claim_vnum, int delay_ms) {
    std::weak_ptr<char> alive = alive_;
    velk_post_event(
        [this, alive, claim_vnum] {
            if (alive.lock())
                send_batch(claim_vnum);
        },
        delay_ms);
}

void mining_surface_caches::send_batch(int32_t claim_vnum) {
    mining_surface_cache* cache = get_or_create(claim_vnum);
    if (log_level >= 2)
        log_printf("mining_surface_cache::request_some_mining_cubes() got surface for claim '%d'\n",
                   claim_vnum);
    if (!cache || cache->request_queue.empty()) {
        if (log_level >= 2)
            log_printf("mining_surface_cache::request_some_mining_cubes() - queue empty\n");
        return;
    }
    qvclient_rpc::mining_surface_request message;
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
    }
    if (port_)
        port_->send_game_packet("msurf_req", message);
    if (!cache->request_queue.empty())
        post_batch(claim_vnum, BATCH_DELAY_MS);
}

void mining_surface_caches::apply_mblock_data(const qvclient_rpc::mining_surface_data& message) {
    mining_surface_cache* cache = nullptr;
    int skipped = 0;
    for (const auto& data : message.blocks()) {
        if (!cache || cache->claim_vnum != data.claim_vnum())
            cache = get_or_create(data.claim_vnum());
        if (!cache)
            continue;
        mining_block* block = cache->blocks.find(data.x(), data.y(), data.z());
        if (!block) {
            if (blocks_held_ >= MOST_MINING_BLOCKS) {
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
        for (int k = 0; k < copied; k++)
            block->cubes[(k % 4) * 16 + ((k / 4) % 4) * 4 + k / 16] =
                static_cast<uint8_t>(data.cubes(k) & 255);
    }
    if (skipped > 0 && log_level >= 1)
        log_printf("Error in update_mining_block_data(), already %d blocks; %d new blocks skipped.\n",
                   MOST_MINING_BLOCKS, skipped);
}

void mining_surface_caches::apply_mclaim_reset(const qvclient_rpc::mining_surface_block_data& message) {
    auto* cache = static_cast<mining_surface_cache*>(caches_.remove(message.claim_vnum()));
    if (!cache)
        return;
    blocks_held_ -= cache->blocks.count();
    delete cache;
}

void mining_surface_caches::clear() {
    caches_.for_each([](int32_t, void* value) { delete static_cast<mining_surface_cache*>(value); });
    caches_.clear();
    blocks_held_ = 0;
}
