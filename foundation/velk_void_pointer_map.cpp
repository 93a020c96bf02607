/*
 * Maps C strings to pointers in a velk_open_table and keeps a copy of each key in its slot: inline
 * when shorter than inline_room, otherwise in a malloc'd buffer that the map frees on remove,
 * clear and destruction. Keys are hashed with velk_text_hash under the table's seed, which also
 * yields the length used to compare and copy them. Values stay the caller's.
 */
#include "foundation/velk_void_pointer_map.h"

#include <cstdlib>

#include "foundation/log.h"
#include "foundation/pointer_vector.h"
#include "foundation/string_buffer.h"

velk_void_pointer_map::~velk_void_pointer_map() {
    // clear frees every heap key; the table's own destructor frees only the slot array.
    clear();
}

void velk_void_pointer_map::release_key(slot& s) {
    // Follows store's choice: a key shorter than inline_room lives in the slot, so only longer
    // keys own a heap buffer.
    if (s.length >= inline_room)
        free(s.key.heap);
}

bool velk_void_pointer_map::store(void* value, const char* key) {
    if (!key) {
        library_code_notify("Error in velk_void_pointer_map::store(), got null key.", NOTIFY_SANITY,
                            MODULE_CORE);
        return false;
    }
    if (!value) {
        library_code_notify("Error in velk_void_pointer_map::store(), got null value.", NOTIFY_SANITY,
                            MODULE_CORE);
        return false;
    }
    size_t length = 0;
    // One pass gives both the hash and the length, which the match predicate and the copy below
    // both use.
    uint32_t hash = velk_text_hash(key, &length, table_.seed());
    uint32_t index = 0;
    auto result = table_.probe_for_store(
        hash, [key, length](const slot& s) { return s.holds(key, length); }, &index);
    if (result == velk_open_table<slot>::duplicate) {
        string_buffer report;
        report.appendf(
            "Error in velk_void_pointer_map::store(), attempt to store duplicate thing at key '%s'.", key);
        library_code_notify(report.c_str(), NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    if (result != velk_open_table<slot>::free_slot)
        return false;
    // Refused before the length is narrowed to the slot's uint32_t field. The probed slot stays
    // empty.
    if (length > 0xFFFFFFF0u) {
        library_code_notify("Error in velk_void_pointer_map::store(), key too long.", NOTIFY_SANITY,
                            MODULE_CORE);
        return false;
    }
    slot entry{};
    entry.value = value;
    entry.hash = hash;
    entry.length = static_cast<uint32_t>(length);
    if (length < inline_room) {
        // length + 1 also copies the terminating NUL.
        memcpy(entry.key.inline_text, key, length + 1);
    } else {
        // If this fails, nothing has been stored and the slot found by the probe stays empty.
        entry.key.heap = static_cast<char*>(malloc(length + 1));
        if (!entry.key.heap) {
            library_code_notify("Error in velk_void_pointer_map::store(), key alloc failed.", NOTIFY_HARDFAIL,
                                MODULE_CORE);
            return false;
        }
        memcpy(entry.key.heap, key, length + 1);
    }
    table_.occupy(index, entry);
    return true;
}

void* velk_void_pointer_map::remove(const char* key) {
    if (!key)
        return nullptr;
    size_t length = 0;
    uint32_t hash = velk_text_hash(key, &length, table_.seed());
    int i = table_.find_for_remove(hash, [key, length](const slot& s) { return s.holds(key, length); });
    if (i < 0)
        return nullptr;
    slot& found = table_.slot(static_cast<uint32_t>(i));
    void* value = found.value;
    // The key is freed before vacate, which overwrites the slot or moves another entry into it.
    release_key(found);
    table_.vacate(static_cast<uint32_t>(i));
    return value;
}

void velk_void_pointer_map::clear() {
    // Called only for occupied slots, so release_key never reads an empty slot's length.
    table_.clear([](slot& s) { release_key(s); });
}

void velk_void_pointer_map::list(pointer_vector& out) const {
    table_.for_each([&out](const slot& s) { out.add(s.value); });
}

void velk_void_pointer_map::list_keys(pointer_vector& out) const {
    // Inline keys sit in the slot array, which grow replaces and vacate shifts, so these pointers
    // last only until the map next changes.
    table_.for_each([&out](const slot& s) { out.add(const_cast<char*>(s.text())); });
}
