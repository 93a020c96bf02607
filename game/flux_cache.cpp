/*
 * Stores each flux once in an owning list and indexes it by both ends in two coordinate hash
 * tables. The tables hold non-owning pointers into that list.
 */
#include "game/flux_cache.h"

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/model_limits.h"

void flux_cache::apply_flux_data(const qvclient_rpc::interstellar_flux_data& message) {
    if (log_level >= 2)
        log_printf("update_interstellar_flux_data() - got %d fluxes\n", message.fluxes_size());
    for (const auto& data : message.fluxes()) {
        // The limit is checked before each flux, so once it is full the rest of the message is
        // dropped.
        if (count() >= MOST_FLUXES) {
            if (log_level >= 1)
                log_printf("Error in update_interstellar_flux_data(), already %d fluxes; the rest skipped.\n",
                           MOST_FLUXES);
            return;
        }
        auto record =
            std::make_unique<flux>(flux{data.x1(), data.y1(), data.z1(), data.x2(), data.y2(), data.z2()});
        // A flux is kept when either end was free. For example, one whose first end is taken but
        // whose second is free is found only through its second end. Otherwise the unique_ptr
        // frees the record at the end of the iteration.
        bool stored = false;
        if (!by_first_end_.find(record->x1, record->y1, record->z1))
            stored |= by_first_end_.store(record.get(), record->x1, record->y1, record->z1);
        if (!by_second_end_.find(record->x2, record->y2, record->z2))
            stored |= by_second_end_.store(record.get(), record->x2, record->y2, record->z2);
        if (stored)
            list_.push_back(std::move(record));
    }
}

const flux* flux_cache::find_flux(int32_t x, int32_t y, int32_t universe) const {
    // A point that is the first end of one flux and the second end of another yields the first-end
    // flux.
    if (const flux* found = by_first_end_.find(x, y, universe))
        return found;
    return by_second_end_.find(x, y, universe);
}

void flux_cache::clear() {
    // The index tables are emptied before the list frees the records they point at.
    by_first_end_.clear();
    by_second_end_.clear();
    list_.clear();
}
