#pragma once
// A map from text keys to pointers (owned elsewhere). The key text is copied on store and freed on
// removal; null keys and null values cannot be stored.

#include <cstring>

#include "foundation/velk_hash.h"
#include "foundation/velk_open_table.h"

class pointer_vector;

class velk_void_pointer_map {
public:
    velk_void_pointer_map() : table_("velk_void_pointer_map") {}
    ~velk_void_pointer_map();
    velk_void_pointer_map(const velk_void_pointer_map&) = delete;
    velk_void_pointer_map& operator=(const velk_void_pointer_map&) = delete;

    // False (with a report) for a null key, a null value or a key already stored.
    bool store(void* value, const char* key);
    void* find(const char* key) const {
        if (!key) return nullptr;
        uint32_t hash = velk_text_hash(key);
        int i = table_.find_index(hash, [key](const slot& s) { return strcmp(s.key, key) == 0; });
        return i < 0 ? nullptr : table_.slot(i).value;
    }
    // The removed value, or null when the key was not stored.
    void* remove(const char* key);
    void clear();
    // Appends every value, in table order.
    void list(pointer_vector& out) const;
    // Appends every key (the stored copies, valid until removal), in table order.
    void list_keys(pointer_vector& out) const;
    template <class Visit>
    void for_each(Visit visit) const {  // visit(const char* key, void* value)
        table_.for_each([&visit](const slot& s) { visit(static_cast<const char*>(s.key), s.value); });
    }

    int count() const { return table_.count(); }
    int table_size() const { return table_.size(); }

private:
    struct slot {
        void* value;
        char* key;
        uint32_t hash;
    };
    velk_open_table<slot> table_;
};
