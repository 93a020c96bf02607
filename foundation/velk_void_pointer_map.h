#pragma once
// A map from text keys to pointers (owned elsewhere). The key text is copied on store and freed on
// removal; null keys and null values cannot be stored. Keys shorter than 16 characters are kept
// inside the slot, so that a successful find touches one cache line instead of two.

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
        if (!key)
            return nullptr;
        size_t length = 0;
        uint32_t hash = velk_text_hash(key, &length, table_.seed());
        int i = table_.find_index(hash, [key, length](const slot& s) { return s.holds(key, length); });
        return i < 0 ? nullptr : table_.slot(i).value;
    }
    // The removed value, or null when the key was not stored.
    void* remove(const char* key);
    void clear();
    // Appends every value, in table order.
    void list(pointer_vector& out) const;
    // Appends every key (the stored copies, valid until the next store, removal or clear), in table order.
    void list_keys(pointer_vector& out) const;
    template <class Visit>
    void for_each(Visit visit) const {  // visit(const char* key, void* value)
        table_.for_each([&visit](const slot& s) { visit(s.text(), s.value); });
    }

    int count() const { return table_.count(); }
    int table_size() const { return table_.size(); }

  private:
    static constexpr uint32_t inline_room = 16;  // key characters plus terminator kept in the slot

    struct slot {
        void* value;
        uint32_t hash;
        uint32_t length;
        union {
            char* heap;
            char inline_text[inline_room];
        } key;

        const char* text() const { return length < inline_room ? key.inline_text : key.heap; }
        bool holds(const char* other, size_t other_length) const {
            return length == other_length && memcmp(text(), other, other_length) == 0;
        }
    };
    static void release_key(slot& s);

    velk_open_table<slot> table_;
};
