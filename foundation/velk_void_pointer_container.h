#pragma once
// A set of pointers (owned elsewhere). Null cannot be stored.

#include "foundation/velk_hash.h"
#include "foundation/velk_open_table.h"

class pointer_vector;

class velk_void_pointer_container {
  public:
    velk_void_pointer_container() : table_("velk_void_pointer_container") {}

    // False (with a report) when the pointer is already held or is null.
    bool store(void* thing);
    // The pointer when it is held, else null.
    void* find(const void* thing) const {
        if (!thing)
            return nullptr;
        int i =
            table_.find_index(velk_pointer_hash(thing), [thing](const slot& s) { return s.value == thing; });
        return i < 0 ? nullptr : table_.slot(i).value;
    }
    bool contains(const void* thing) const { return find(thing) != nullptr; }
    // The removed pointer, or null when it was not held.
    void* remove(const void* thing);
    void clear();
    // Appends every pointer, in table order.
    void list(pointer_vector& out) const;
    template <class Visit>
    void for_each(Visit visit) const {
        table_.for_each([&visit](const slot& s) { visit(s.value); });
    }

    int count() const { return table_.count(); }
    int table_size() const { return table_.size(); }

  private:
    struct slot {
        void* value;
        uint32_t hash;
    };
    velk_open_table<slot> table_;
};
