/*
 * Maps int32 keys to pointers in a velk_open_table, hashing each key with the table's seed, and
 * caches the values in key order. Each successful store, each removal and each clear mark the
 * cache stale. sorted_list rebuilds it on its next call by pushing every entry into a
 * priority_heap and popping them all. The returned reference is to sorted_, so a later rebuild
 * changes what it holds.
 */
#include "foundation/velk_void_pointer_intmap.h"

#include "foundation/log.h"
#include "foundation/priority_heap.h"
#include "foundation/string_buffer.h"

namespace {

// Pairs each value with its key so the heap's comparator can read the key. The heap holds pointers
// into an array of these.
struct keyed_value {
    int32_t key;
    void* value;
};

// Compares the keys themselves: a difference of two keys overflows when they are far apart.
int compare_keys(const void* a, const void* b) {
    int32_t ka = static_cast<const keyed_value*>(a)->key;
    int32_t kb = static_cast<const keyed_value*>(b)->key;
    // Keys INT32_MIN and 1, for example, give -1 here, where ka - kb would overflow.
    return (ka < kb) ? -1 : (ka > kb ? 1 : 0);
}

}  // namespace

bool velk_void_pointer_intmap::store(void* value, int32_t key) {
    if (!value) {
        library_code_notify("Error in velk_void_pointer_intmap::store(), got null value.", NOTIFY_SANITY,
                            MODULE_CORE);
        return false;
    }
    uint32_t hash = velk_intmap_hash(key, table_.seed());
    uint32_t index = 0;
    auto result = table_.probe_for_store(
        hash, [key](const slot& s) { return s.key == key; }, &index);
    if (result == velk_open_table<slot>::duplicate) {
        string_buffer report;
        report.appendf(
            "Error in velk_void_pointer_intmap::store(), attempt to store duplicate thing at key '%d'.", key);
        library_code_notify(report.c_str(), NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    if (result != velk_open_table<slot>::free_slot)
        return false;
    table_.occupy(index, slot{value, key, hash});
    // A new key can fall anywhere in the order, so the cached list is dropped.
    sorted_valid_ = false;
    return true;
}

void* velk_void_pointer_intmap::remove(int32_t key) {
    int i = table_.find_for_remove(velk_intmap_hash(key, table_.seed()),
                                   [key](const slot& s) { return s.key == key; });
    if (i < 0)
        return nullptr;
    void* value = table_.slot(static_cast<uint32_t>(i)).value;
    table_.vacate(static_cast<uint32_t>(i));
    sorted_valid_ = false;
    return value;
}

void velk_void_pointer_intmap::clear() {
    table_.clear([](slot&) {});
    sorted_valid_ = false;
}

void velk_void_pointer_intmap::list(pointer_vector& out) const {
    table_.for_each([&out](const slot& s) { out.add(s.value); });
}

const pointer_vector& velk_void_pointer_intmap::sorted_list() {
    // Until the map changes, repeated calls return the same list without sorting again.
    if (sorted_valid_)
        return sorted_;
    sorted_.clear();
    int n = table_.count();
    // At least one element, so an empty map still gets a valid array. The heap points into this
    // array, so it must live until the popping loop is done.
    keyed_value* entries = new keyed_value[n > 0 ? n : 1];
    priority_heap heap(compare_keys);
    int at = 0;
    table_.for_each([&](const slot& s) {
        entries[at] = keyed_value{s.key, s.value};
        heap.push(&entries[at]);
        at++;
    });
    while (void* entry = heap.pop()) sorted_.add(static_cast<keyed_value*>(entry)->value);
    delete[] entries;
    sorted_valid_ = true;
    return sorted_;
}
