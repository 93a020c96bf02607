#pragma once
// A map from 32-bit integer keys to pointers (owned elsewhere), with a list of the values sorted
// by key that is built on demand.

#include <cstdint>

#include "foundation/pointer_vector.h"
#include "foundation/velk_hash.h"
#include "foundation/velk_open_table.h"

class velk_void_pointer_intmap {
  public:
    velk_void_pointer_intmap() : table_("velk_void_pointer_intmap") {}

    // False (with a report) for a null value or a key already stored.
    bool store(void* value, int32_t key);
    void* find(int32_t key) const {
        int i = table_.find_index(velk_intmap_hash(key, table_.seed()),
                                  [key](const slot& s) { return s.key == key; });
        return i < 0 ? nullptr : table_.slot(i).value;
    }
    void* remove(int32_t key);
    void clear();
    // Appends every value, in table order.
    void list(pointer_vector& out) const;
    template <class Visit>
    void for_each(Visit visit) const {  // visit(int32_t key, void* value)
        table_.for_each([&visit](const slot& s) { visit(s.key, s.value); });
    }
    // The values in ascending key order; rebuilt after any store, removal or clear.
    const pointer_vector& sorted_list();

    int count() const { return table_.count(); }
    int table_size() const { return table_.size(); }

  private:
    struct slot {
        void* value;
        int32_t key;
        uint32_t hash;
    };
    velk_open_table<slot> table_;
    pointer_vector sorted_;
    bool sorted_valid_ = false;
};
