/*
 * Stores, finds and removes pointers keyed by three int32 coordinates on a velk_open_table. Each
 * operation hashes the coordinates with the table's own seed and lets the table probe with a
 * predicate that compares all three. The values are held, not owned, so remove and clear never
 * free them.
 */
#include "foundation/velk_3d_coord_hash_table.h"

#include "foundation/log.h"
#include "foundation/pointer_vector.h"
#include "foundation/string_buffer.h"

bool velk_3d_coord_hash_table_base::store(void* value, int32_t x, int32_t y, int32_t z) {
    // Null is refused because a null value is what marks a slot as empty.
    if (!value) {
        library_code_notify("Error in velk_3d_coord_hash_table_base::store(), got null value.", NOTIFY_SANITY,
                            MODULE_CORE);
        return false;
    }
    // The seed comes from the table, so find and remove, which hash the same way, reach the same
    // home slot.
    uint32_t hash = velk_coord_hash(x, y, z, table_.seed());
    uint32_t index = 0;
    auto result = table_.probe_for_store(
        hash, [x, y, z](const slot& s) { return s.x == x && s.y == y && s.z == z; }, &index);
    if (result == velk_open_table<slot>::duplicate) {
        string_buffer report;
        report.appendf(
            "Error in velk_3d_coord_hash_table_base::store(), attempt to store duplicate thing at %d, "
            "%d, %d.",
            x, y, z);
        library_code_notify(report.c_str(), NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    // Only table_full gets here: no slots at all, or a full turn of the probe without a free one.
    // Nothing is stored.
    if (result != velk_open_table<slot>::free_slot)
        return false;
    table_.occupy(index, slot{value, x, y, z, hash});
    return true;
}

void* velk_3d_coord_hash_table_base::remove(int32_t x, int32_t y, int32_t z) {
    int i = table_.find_for_remove(velk_coord_hash(x, y, z, table_.seed()),
                                   [x, y, z](const slot& s) { return s.x == x && s.y == y && s.z == z; });
    if (i < 0)
        return nullptr;
    void* value = table_.slot(static_cast<uint32_t>(i)).value;
    // The value is read first because vacate overwrites the slot and may shift a later entry of
    // the cluster into it.
    table_.vacate(static_cast<uint32_t>(i));
    return value;
}

void velk_3d_coord_hash_table_base::clear() {
    // Nothing to release, since the values belong to the caller; the table keeps its grown size.
    table_.clear([](slot&) {});
}

void velk_3d_coord_hash_table_base::list(pointer_vector& out) const {
    table_.for_each([&out](const slot& s) { out.add(s.value); });
}
