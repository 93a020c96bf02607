#include "foundation/velk_void_pointer_map.h"

#include <cstdlib>

#include "foundation/log.h"
#include "foundation/pointer_vector.h"
#include "foundation/string_buffer.h"

velk_void_pointer_map::~velk_void_pointer_map() { clear(); }

bool velk_void_pointer_map::store(void* value, const char* key) {
    if (!key) {
        library_code_notify("Error in velk_void_pointer_map::store(), got null key.", NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    if (!value) {
        library_code_notify("Error in velk_void_pointer_map::store(), got null value.", NOTIFY_SANITY,
                            MODULE_CORE);
        return false;
    }
    size_t length = 0;
    uint32_t hash = velk_text_hash(key, &length);
    uint32_t index = 0;
    auto result = table_.probe_for_store(hash, [key](const slot& s) { return strcmp(s.key, key) == 0; }, &index);
    if (result == velk_open_table<slot>::duplicate) {
        string_buffer report;
        report.appendf("Error in velk_void_pointer_map::store(), attempt to store duplicate thing at key '%s'.",
                       key);
        library_code_notify(report.c_str(), NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    if (result != velk_open_table<slot>::free_slot) return false;
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) {
        library_code_notify("Error in velk_void_pointer_map::store(), key alloc failed.", NOTIFY_HARDFAIL,
                            MODULE_CORE);
        return false;
    }
    memcpy(copy, key, length + 1);
    table_.occupy(index, slot{value, copy, hash});
    return true;
}

void* velk_void_pointer_map::remove(const char* key) {
    if (!key) return nullptr;
    int i = table_.find_for_remove(velk_text_hash(key), [key](const slot& s) { return strcmp(s.key, key) == 0; });
    if (i < 0) return nullptr;
    slot& found = table_.slot(static_cast<uint32_t>(i));
    void* value = found.value;
    free(found.key);
    table_.vacate(static_cast<uint32_t>(i));
    return value;
}

void velk_void_pointer_map::clear() {
    table_.clear([](slot& s) { free(s.key); });
}

void velk_void_pointer_map::list(pointer_vector& out) const {
    table_.for_each([&out](const slot& s) { out.add(s.value); });
}

void velk_void_pointer_map::list_keys(pointer_vector& out) const {
    table_.for_each([&out](const slot& s) { out.add(s.key); });
}
