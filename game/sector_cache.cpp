#include "game/sector_cache.h"

#include <algorithm>
#include <cstdint>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "game/game_server_port.h"
#include "game/model_limits.h"

uint32_t sector_cache::get_sector_cell_slow(int32_t x, int32_t y, int32_t universe) {
    const int32_t x0 = x & ~15, y0 = y & ~15;
    if (const star_map_sector* s = table_.find(x0, y0, universe)) {
        recent_[recent_index(x0, y0)] = s;
        return s->cells[(x - x0) * 16 + (y - y0)];
    }
    if (port_ && port_->is_playing() && !pending_.find(x0, y0, universe))
        request(x0, y0, universe);
    return 0;
}

void sector_cache::get_sector_row(int32_t x, int32_t y, int32_t universe, int count, uint32_t* out) {
    const int32_t y0 = y & ~15;
    const int column = y - y0;
    int64_t at = x;
    int done = 0;
    while (done < count) {
        if (at > INT32_MAX) {
            std::fill(out + done, out + count, 0u);
            return;
        }
        const int32_t cx = static_cast<int32_t>(at), x0 = cx & ~15;
        const int run = std::min(count - done, 16 - (cx - x0));
        const star_map_sector* s = recent_[recent_index(x0, y0)];
        if (!s || s->x != x0 || s->y != y0 || s->universe != universe) {
            out[done] = get_sector_cell_slow(cx, y, universe);
            s = recent_[recent_index(x0, y0)];
            if (!s || s->x != x0 || s->y != y0 || s->universe != universe) {
                std::fill(out + done, out + done + run, 0u);
                done += run;
                at += run;
                continue;
            }
        }
        const uint32_t* cells = s->cells + (cx - x0) * 16 + column;
        for (int i = 0; i < run; i++) out[done + i] = cells[i * 16];
        done += run;
        at += run;
    }
}

void sector_cache::request(int32_t x0, int32_t y0, int32_t universe) {
    auto* entry = new sector_request{x0, y0, universe};
    pending_.store(entry, x0, y0, universe);
    if (queue_.empty())
        post_batch(0);
    queue_.push_back(entry);
}

void sector_cache::post_batch(int delay_ms) {
    std::weak_ptr<char> alive = alive_;
    velk_post_event(
        [this, alive] {
            if (alive.lock())
                send_batch();
        },
        delay_ms);
}

void sector_cache::send_batch() {
    if (queue_.empty())
        return;
    qvclient_rpc::interstellar_scanner_data message;
    for (int n = 0; n < MOST_PER_REQUEST && !queue_.empty(); n++) {
        const sector_request* entry = queue_.front();
        queue_.pop_front();
        auto* sector = message.add_sectors();
        sector->set_x(entry->x);
        sector->set_y(entry->y);
        sector->set_z(entry->universe);
    }
    if (port_)
        port_->send_game_packet("int_scan_req", message);
    if (!queue_.empty())
        post_batch(BATCH_DELAY_MS);
}

void sector_cache::apply_int_scan_data(const qvclient_rpc::interstellar_scanner_data& message) {
    if (log_level >= 2)
        log_printf("update_interstellar_scanner_data() - got %d sectors\n", message.sectors_size());
    int skipped = 0;
    revision_++;
    for (const auto& data : message.sectors()) {
        star_map_sector* sector = table_.find(data.x(), data.y(), data.z());
        if (!sector) {
            if (table_.count() >= MOST_SECTORS) {
                skipped++;
                continue;
            }
            sector = new star_map_sector();
            sector->x = data.x() & ~15;
            sector->y = data.y() & ~15;
            sector->universe = data.z();
            table_.store(sector, data.x(), data.y(), data.z());
        }
        const int n = data.cells_size();
        if (n == 256) {
            if (log_level >= 2)
                log_printf("update_interstellar_scanner_data(), sector %d, %d, %d had %d elements.\n",
                           data.x(), data.y(), data.z(), n);
        } else if (log_level >= 1) {
            log_printf("Error in update_interstellar_scanner_data(), sector %d, %d, %d had %d elements.\n",
                       data.x(), data.y(), data.z(), n);
        }
        // Cells beyond those that arrived stay as they were.
        const int copied = std::min(n, 256);
        for (int k = 0; k < copied; k++) sector->cells[(k % 16) * 16 + k / 16] = data.cells(k);
    }
    if (skipped > 0 && log_level >= 1)
        log_printf(
            "Error in update_interstellar_scanner_data(), already %d sectors; %d new sectors skipped.\n",
            MOST_SECTORS, skipped);
}

void sector_cache::clear() {
    revision_++;
    std::fill(std::begin(recent_), std::end(recent_), nullptr);
    table_.for_each(
        [](int32_t, int32_t, int32_t, void* value) { delete static_cast<star_map_sector*>(value); });
    table_.clear();
    queue_.clear();
    pending_.for_each(
        [](int32_t, int32_t, int32_t, void* value) { delete static_cast<sector_request*>(value); });
    pending_.clear();
}
