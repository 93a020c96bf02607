/*
 * Serves star map cells from sectors of 16 x 16 cells, fetching missing sectors from the server
 * without waiting. Reads go through recent_, a direct-mapped table of found sectors, and fall back
 * to get_sector_cell_slow. That probes the hash table and, on a miss, calls request, which queues
 * an entry for post_batch and send_batch to send in batches. A sent request stays pending until
 * apply_int_scan_data answers it. make_room trims far sectors and requests at the limit, and it
 * must empty recent_ whenever it deletes a sector.
 */
#include "game/sector_cache.h"

#include <algorithm>
#include <cstdint>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "game/game_server_port.h"
#include "game/model_limits.h"

uint32_t sector_cache::get_sector_cell_slow(int32_t x, int32_t y, int32_t universe) {
    const int32_t x0 = x & ~15, y0 = y & ~15;
    if (const star_map_sector* s = table_.find(x0, y0, universe)) {
        // Remembering the found sector sends the next reads in it down the fast path.
        recent_[recent_index(x0, y0)] = s;
        return s->cells[(x - x0) * 16 + (y - y0)];
    }
    // A request is made only while playing, and not while one for this sector is queued or sent.
    if (port_ && port_->is_playing() && !pending_.find(x0, y0, universe))
        request(x0, y0, universe);
    return 0;
}

void sector_cache::get_sector_row(int32_t x, int32_t y, int32_t universe, int count, uint32_t* out) {
    const int32_t y0 = y & ~15;
    const int column = y - y0;
    // at is 64-bit, so stepping past INT32_MAX ends the row instead of wrapping.
    int64_t at = x;
    int done = 0;
    while (done < count) {
        if (at > INT32_MAX) {
            std::fill(out + done, out + count, 0u);
            return;
        }
        const int32_t cx = static_cast<int32_t>(at), x0 = cx & ~15;
        // A run is the cells left in this sector. x = -3 has origin -16, so the run is the 3 cells
        // -3..-1 before the next sector at 0.
        const int run = std::min(count - done, 16 - (cx - x0));
        const star_map_sector* s = recent_[recent_index(x0, y0)];
        if (!s || s->x != x0 || s->y != y0 || s->universe != universe) {
            // On a miss, one slow read finds or requests the sector. If it was held, recent_ now
            // has it and the run is copied; otherwise the whole run reads 0 after a single
            // request.
            out[done] = get_sector_cell_slow(cx, y, universe);
            s = recent_[recent_index(x0, y0)];
            if (!s || s->x != x0 || s->y != y0 || s->universe != universe) {
                std::fill(out + done, out + done + run, 0u);
                done += run;
                at += run;
                continue;
            }
        }
        // Cells of one y lie 16 apart, because the index is (x - x0) * 16 + (y - y0).
        const uint32_t* cells = s->cells + (cx - x0) * 16 + column;
        for (int i = 0; i < run; i++) out[done + i] = cells[i * 16];
        done += run;
        at += run;
    }
}

void sector_cache::request(int32_t x0, int32_t y0, int32_t universe) {
    if (table_.count() + pending_.count() >= most_sectors_ && !make_room())
        return;
    auto* entry = new sector_request{x0, y0, universe};
    pending_.store(entry, x0, y0, universe);
    queue_.push_back(entry);
    post_batch();
}

void sector_cache::post_batch() {
    if (batch_posted_)
        return;
    // A request made just after a batch emptied the queue waits out the rest of the 100 ms too.
    const uint64_t now = get_time_ms();
    // Sent at 1000 ms and posted at 1030 ms, the event waits 70 ms; before the first batch it runs
    // at once.
    const int delay_ms =
        batch_sent_ && now < last_batch_ms_ + BATCH_DELAY_MS ? int(last_batch_ms_ + BATCH_DELAY_MS - now) : 0;
    batch_posted_ = true;
    std::weak_ptr<char> alive = alive_;
    velk_post_event(
        [this, alive] {
            if (alive.lock())
                send_batch();
        },
        delay_ms);
}

void sector_cache::send_batch() {
    batch_posted_ = false;
    if (queue_.empty())
        return;
    qvclient_rpc::interstellar_scanner_data message;
    // n counts only sent entries. Dropped ones are deleted here without using one of the 256
    // places.
    for (int n = 0; n < MOST_PER_REQUEST && !queue_.empty();) {
        sector_request* entry = queue_.front();
        queue_.pop_front();
        if (entry->dropped) {
            delete entry;
            continue;
        }
        auto* sector = message.add_sectors();
        sector->set_x(entry->x);
        sector->set_y(entry->y);
        sector->set_z(entry->universe);
        // The entry stays in pending_, so lookups do not ask again; forget_request deletes it when
        // the answer comes.
        entry->queued = false;
        n++;
    }
    // If every entry taken was dropped, nothing is sent and the last batch time stays as it was.
    if (message.sectors_size() == 0)
        return;
    if (port_)
        port_->send_game_packet("int_scan_req", message);
    batch_sent_ = true;
    last_batch_ms_ = get_time_ms();
    if (!queue_.empty())
        post_batch();
}

void sector_cache::apply_int_scan_data(const qvclient_rpc::interstellar_scanner_data& message) {
    if (log_level >= 2)
        log_printf("update_interstellar_scanner_data() - got %d sectors\n", message.sectors_size());
    int skipped = 0;
    revision_++;
    for (const auto& data : message.sectors()) {
        star_map_sector* sector = table_.find(data.x(), data.y(), data.z());
        // An answered request gives its place to the sector; a sector nobody asked for needs room.
        sector_request* asked = pending_.find(data.x() & ~15, data.y() & ~15, data.z());
        if (asked)
            forget_request(asked);
        else if (!sector && table_.count() + pending_.count() >= most_sectors_ && !make_room()) {
            skipped++;
            continue;
        }
        if (!sector) {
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
        // Cells arrive with x fastest. k = 1 is (1, 0) at index 16, and k = 17 is (1, 1) at index
        // 17.
        for (int k = 0; k < copied; k++) sector->cells[(k % 16) * 16 + k / 16] = data.cells(k);
    }
    if (skipped > 0 && log_level >= 1)
        log_printf(
            "Error in update_interstellar_scanner_data(), already %d sectors; %d new sectors skipped.\n",
            table_.count(), skipped);
}

void sector_cache::forget_request(sector_request* entry) {
    pending_.remove(entry->x, entry->y, entry->universe);
    // A queued entry is still in queue_, so it is only flagged and deleted later by send_batch or
    // make_room. A sent entry is in no queue and is deleted now.
    if (entry->queued)
        entry->dropped = true;  // the queue deletes it
    else
        delete entry;
}

bool sector_cache::make_room() {
    // A pass is skipped while the views are unchanged since one last freed too little.
    if (no_room_generation_ == views_.generation())
        return false;
    // A sector is in view when its centre lies within half a sector of a view's box.
    constexpr int64_t in_view = 8;
    struct far_entry {
        int64_t distance;
        int32_t x, y, universe;
        sector_request* request;  // null for a held sector
    };
    std::vector<far_entry> far;
    table_.for_each([&](int32_t x, int32_t y, int32_t universe, void*) {
        // Distance is taken from the sector centre, origin + 8, with z 0.
        const int64_t d = views_.distance(universe, int64_t(x & ~15) + 8, int64_t(y & ~15) + 8, 0);
        if (d > in_view)
            far.push_back({d, x, y, universe, nullptr});
    });
    pending_.for_each([&](int32_t x, int32_t y, int32_t universe, void* value) {
        const int64_t d = views_.distance(universe, int64_t(x) + 8, int64_t(y) + 8, 0);
        if (d > in_view)
            far.push_back({d, x, y, universe, static_cast<sector_request*>(value)});
    });
    std::sort(far.begin(), far.end(),
              [](const far_entry& a, const far_entry& b) { return a.distance > b.distance; });
    // Down to seven eighths, so that the next sectors do not each need a pass of their own.
    const int target = std::min(most_sectors_ - 1, most_sectors_ - most_sectors_ / 8);
    int dropped_sectors = 0, dropped_requests = 0;
    for (const far_entry& entry : far) {
        if (table_.count() + pending_.count() <= target)
            break;
        if (entry.request) {
            forget_request(entry.request);
            dropped_requests++;
        } else {
            delete table_.remove(entry.x, entry.y, entry.universe);
            dropped_sectors++;
        }
    }
    if (dropped_requests > 0)
        std::erase_if(queue_, [](sector_request* entry) {
            if (!entry->dropped)
                return false;
            delete entry;
            return true;
        });
    if (dropped_sectors > 0) {
        revision_++;
        // recent_ may point at deleted sectors, so it is emptied, and the revision tells pictures
        // that cells have gone.
        std::fill(std::begin(recent_), std::end(recent_), nullptr);
    }
    if (log_level >= 2)
        log_printf("sector_cache::make_room() - dropped %d sectors and %d requests far from every view\n",
                   dropped_sectors, dropped_requests);
    if (table_.count() + pending_.count() < most_sectors_)
        return true;
    no_room_generation_ = views_.generation();
    if (log_level >= 1)
        log_printf(
            "Error in sector_cache::make_room(), %d sectors held or asked for lie in view; no room for "
            "more.\n",
            table_.count() + pending_.count());
    return false;
}

void sector_cache::clear() {
    revision_++;
    std::fill(std::begin(recent_), std::end(recent_), nullptr);
    table_.for_each(
        [](int32_t, int32_t, int32_t, void* value) { delete static_cast<star_map_sector*>(value); });
    table_.clear();
    // Dropped entries are only in queue_, while the rest are in pending_ and are deleted with it
    // below, so each entry is freed once.
    for (sector_request* entry : queue_)
        if (entry->dropped)
            delete entry;
    queue_.clear();
    pending_.for_each(
        [](int32_t, int32_t, int32_t, void* value) { delete static_cast<sector_request*>(value); });
    pending_.clear();
}
