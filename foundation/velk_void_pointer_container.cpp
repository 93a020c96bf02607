/*
 * A set of pointers in a velk_open_table whose slots hold only the pointer and its hash; the
 * pointer is its own key. Pointers are compared by address and hashed with the unseeded
 * velk_pointer_hash. Null is refused on store and treated as absent on remove, since a null value
 * marks an empty slot.
 */
#include "foundation/velk_void_pointer_container.h"

#include "foundation/log.h"
#include "foundation/pointer_vector.h"
#include "foundation/string_buffer.h"

bool velk_void_pointer_container::store(void* thing) {
    if (!thing) {
        library_code_notify("Error in velk_void_pointer_container::store(), got null thing.", NOTIFY_SANITY,
                            MODULE_CORE);
        return false;
    }
    uint32_t hash = velk_pointer_hash(thing);
    uint32_t index = 0;
    auto result = table_.probe_for_store(
        hash, [thing](const slot& s) { return s.value == thing; }, &index);
    if (result == velk_open_table<slot>::duplicate) {
        string_buffer report;
        report.appendf("Error in velk_void_pointer_container::store(), attempt to store duplicate thing %p.",
                       thing);
        library_code_notify(report.c_str(), NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    // Only table_full gets here, and the table has already reported a full probe. Nothing is
    // stored.
    if (result != velk_open_table<slot>::free_slot)
        return false;
    table_.occupy(index, slot{thing, hash});
    return true;
}

void* velk_void_pointer_container::remove(const void* thing) {
    if (!thing)
        return nullptr;
    int i =
        table_.find_for_remove(velk_pointer_hash(thing), [thing](const slot& s) { return s.value == thing; });
    if (i < 0)
        return nullptr;
    // This is the held pointer itself, read back so the caller gets it as non-const.
    void* value = table_.slot(i).value;
    table_.vacate(static_cast<uint32_t>(i));
    return value;
}

void velk_void_pointer_container::clear() {
    // Only empties the slots. The objects pointed to are not freed.
    table_.clear([](slot&) {});
}

void velk_void_pointer_container::list(pointer_vector& out) const {
    table_.for_each([&out](const slot& s) { out.add(s.value); });
}
