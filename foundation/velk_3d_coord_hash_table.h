#pragma once
// A map from three integer coordinates to pointers (owned elsewhere).

#include <cstdint>

#include "foundation/velk_hash.h"
#include "foundation/velk_open_table.h"

class pointer_vector;

class velk_3d_coord_hash_table_base {
  public:
    velk_3d_coord_hash_table_base() : table_("velk_3d_coord_hash_table_base") {}

    // False (with a report) for a null value or coordinates already stored.
    bool store(void* value, int32_t x, int32_t y, int32_t z);
    void* find(int32_t x, int32_t y, int32_t z) const {
        int i = table_.find_index(velk_coord_hash(x, y, z, table_.seed()),
                                  [x, y, z](const slot& s) { return s.x == x && s.y == y && s.z == z; });
        return i < 0 ? nullptr : table_.slot(i).value;
    }
    void* remove(int32_t x, int32_t y, int32_t z);
    void clear();
    // Appends every value, in table order.
    void list(pointer_vector& out) const;
    template <class Visit>
    void for_each(Visit visit) const {  // visit(x, y, z, void* value)
        table_.for_each([&visit](const slot& s) { visit(s.x, s.y, s.z, s.value); });
    }

    int count() const { return table_.count(); }
    int table_size() const { return table_.size(); }

  private:
    struct slot {
        void* value;
        int32_t x, y, z;
        uint32_t hash;
    };
    velk_open_table<slot> table_;
};

// Typed front of the coordinate table.
template <class T>
class velk_3d_coord_hash_table : public velk_3d_coord_hash_table_base {
  public:
    bool store(T* value, int32_t x, int32_t y, int32_t z) {
        return velk_3d_coord_hash_table_base::store(value, x, y, z);
    }
    T* find(int32_t x, int32_t y, int32_t z) const {
        return static_cast<T*>(velk_3d_coord_hash_table_base::find(x, y, z));
    }
    T* remove(int32_t x, int32_t y, int32_t z) {
        return static_cast<T*>(velk_3d_coord_hash_table_base::remove(x, y, z));
    }
};
