/*
 * Holds heap copies of starport_data messages in a map keyed by location text, and deletes them on
 * clear and on destruction. Two caps bound the cache: MOST_STARPORTS entries, and
 * MOST_STARPORT_BYTES of total serialized size, which bytes_held_ tracks across every store,
 * replacement and removal.
 */
#include "game/starport_cache.h"

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/body_location.h"
#include "game/model_limits.h"

// The returned message is the cache's own copy, and it is deleted by apply_starport_clear and
// clear.
const qvclient_rpc::starport_data* starport_cache::find(const char* location_text) const {
    return static_cast<const qvclient_rpc::starport_data*>(starports_.find(location_text));
}

const qvclient_rpc::starport_data* starport_cache::find(const body_location& location) const {
    return find(location.text().c_str());
}

void starport_cache::apply_starport_data(const qvclient_rpc::starport_data& message) {
    const char* key = message.starport_location().c_str();
    if (log_level >= 2)
        log_printf("starport_cache_update_data() - starport at '%s'\n", key);
    auto* held = static_cast<qvclient_rpc::starport_data*>(starports_.find(key));
    // The byte cap counts serialized size as reported by ByteSizeLong.
    const long long size = static_cast<long long>(message.ByteSizeLong());
    const long long held_size = held ? static_cast<long long>(held->ByteSizeLong()) : 0;
    // Replacing a held starport is checked only against the byte cap, net of the old size.
    // Example: 900 bytes held against a cap of 1000, a 200-byte entry replaced by 250 bytes gives
    // 900 - 200 + 250 = 950, which passes.
    if ((!held && starports_.count() >= MOST_STARPORTS) ||
        bytes_held_ - held_size + size > MOST_STARPORT_BYTES) {
        if (log_level >= 1)
            log_printf(
                "Error in starport_cache_update_data(), starport '%.60s' of %lld bytes passes the limit of "
                "%d starports or %lld bytes; skipped.\n",
                key, size, MOST_STARPORTS, MOST_STARPORT_BYTES);
        return;
    }
    // The new size is counted before storing, and a failed store undoes it below.
    bytes_held_ += size - held_size;
    if (held) {
        *held = message;
        return;
    }
    auto* copy = new qvclient_rpc::starport_data(message);
    if (!starports_.store(copy, copy->starport_location().c_str())) {
        bytes_held_ -= size;
        delete copy;
    }
}

void starport_cache::apply_starport_clear(const qvclient_rpc::starport_data& message) {
    const char* key = message.starport_location().c_str();
    if (log_level >= 2)
        log_printf("starport_cache_clear_data() - starport at '%s'\n", key);
    // An unknown location removes nothing, leaves the byte count alone, and the delete of null
    // does nothing.
    auto* removed = static_cast<qvclient_rpc::starport_data*>(starports_.remove(key));
    if (removed)
        bytes_held_ -= static_cast<long long>(removed->ByteSizeLong());
    delete removed;
}

void starport_cache::clear() {
    starports_.for_each(
        [](const char*, void* value) { delete static_cast<qvclient_rpc::starport_data*>(value); });
    starports_.clear();
    bytes_held_ = 0;
}
