#pragma once
// Pools of small fixed-size records, allocated a block at a time and never returned to the system.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

struct velk_bulk_pool {
    const char* type_name;  // for the log, e.g. "light_info"
    int block_size;         // bytes per block
    int object_size;        // bytes per object
    void* free_list = nullptr;
    void* blocks = nullptr;  // allocated blocks, linked through their first word
};

// Allocates one more block for the pool and links its objects, in address order, to the front of the
// free list; returns the first of them (still at the head of the free list).
void* velk_bulk_allocate(velk_bulk_pool* pool);
// Takes an object from the pool (allocating a block when the free list is empty), cleared to zero.
void* velk_pool_get(velk_bulk_pool* pool);
// Gives an object back to the pool.
void velk_pool_put(velk_bulk_pool* pool, void* object);

// Process-wide totals of all pools.
uint64_t velk_bulk_total_bytes();
uint64_t velk_bulk_total_blocks();

// Tests only: frees every block of the pool (all objects from it become invalid).
void velk_bulk_pool_release(velk_bulk_pool* pool);

// Typed pool: constructs and destroys T in pooled memory.
template <class T>
class velk_typed_pool {
  public:
    explicit velk_typed_pool(const char* type_name, int block_size = 65536)
        : pool_{type_name, block_size, static_cast<int>(sizeof(T))} {
        static_assert(alignof(T) <= 8, "pool objects are 8-byte aligned");
    }
    template <class... Args>
    T* create(Args&&... args) {
        return new (velk_pool_get(&pool_)) T(std::forward<Args>(args)...);
    }
    void destroy(T* object) {
        if (object) {
            object->~T();
            velk_pool_put(&pool_, object);
        }
    }
    velk_bulk_pool* pool() { return &pool_; }

  private:
    velk_bulk_pool pool_;
};
