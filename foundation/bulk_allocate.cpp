/*
 * Hands out fixed-size records from blocks obtained with malloc, keeping each pool's free records
 * on a singly linked list threaded through their first word. velk_pool_get pops the head of that
 * list, calling velk_bulk_allocate to add a block when it is empty, and zeroes the record;
 * velk_pool_put pushes a record back. Blocks are chained through their header and are freed only
 * by velk_bulk_pool_release. Two process-wide atomic counters add up the bytes and blocks
 * obtained.
 */
#include "foundation/bulk_allocate.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/log.h"
#include "foundation/string_buffer.h"

namespace {

// Objects hold a free-list link while they are free, so they are at least a pointer wide and
// keep 8-byte alignment.
constexpr int object_granule = 8;
// Each block starts with a header that links it into the pool's block list.
constexpr size_t block_header = 16;

std::atomic<uint64_t> total_bytes{0};
std::atomic<uint64_t> total_blocks{0};

// Rounds up to a multiple of 8 with 8 as the minimum: 1 gives 8, 8 gives 8, 13 gives 16.
int rounded_object_size(int size) {
    if (size < object_granule)
        return object_granule;
    return (size + object_granule - 1) / object_granule * object_granule;
}

void report(const char* format, int objects, int size, size_t bytes, const char* type_name, int flags) {
    string_buffer text;
    text.appendf(format, objects, size, static_cast<int>(bytes), type_name ? type_name : "(null)");
    library_code_notify(text.c_str(), flags, MODULE_BULK_ALLOCATE);
}

}  // namespace

void* velk_bulk_allocate(velk_bulk_pool* pool) {
    int size = rounded_object_size(pool->object_size);
    // Objects per block: a 65536-byte block with 24-byte objects gives 2730. An object larger than
    // the block still gets a block of its own.
    int objects = pool->block_size / size;
    if (objects < 1)
        objects = 1;
    size_t bytes = static_cast<size_t>(objects) * static_cast<size_t>(size);
    report("Allocating %6d objects of size %6d (%9d bytes), type '%s'", objects, size, bytes, pool->type_name,
           NOTIFY_INFO);
    char* block = static_cast<char*>(malloc(block_header + bytes));
    if (!block) {
        // If the full block cannot be had, a block for a single object is tried; if that also
        // fails, the process exits.
        report(
            "Error in velk_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), type "
            "'%s'.  Trying single object.",
            objects, size, bytes, pool->type_name, NOTIFY_HARDFAIL);
        objects = 1;
        block = static_cast<char*>(malloc(block_header + static_cast<size_t>(size)));
        if (!block) {
            report(
                "Error in velk_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), "
                "type '%s'.  Failing and exiting.",
                objects, size, static_cast<size_t>(size), pool->type_name, NOTIFY_HARDFAIL);
            exit(1);
        }
        bytes = static_cast<size_t>(size);
    }
    total_bytes += block_header + bytes;
    total_blocks += 1;
    *reinterpret_cast<void**>(block) = pool->blocks;
    pool->blocks = block;
    char* first = block + block_header;
    // Linked in address order, ahead of whatever is still free.
    for (int i = 0; i < objects; i++) {
        // The last new object links to the old head of the free list, so objects that were already
        // free stay reachable behind the new ones.
        void* next = (i + 1 < objects) ? first + static_cast<size_t>(i + 1) * size : pool->free_list;
        *reinterpret_cast<void**>(first + static_cast<size_t>(i) * size) = next;
    }
    pool->free_list = first;
    return first;
}

void* velk_pool_get(velk_bulk_pool* pool) {
    if (!pool->free_list)
        velk_bulk_allocate(pool);
    void* object = pool->free_list;
    pool->free_list = *static_cast<void**>(object);
    // The whole rounded size is cleared, including the word that held the free-list link.
    memset(object, 0, static_cast<size_t>(rounded_object_size(pool->object_size)));
    return object;
}

// Null is ignored. The object is pushed on the front, so the next get returns it first.
void velk_pool_put(velk_bulk_pool* pool, void* object) {
    if (!object)
        return;
    *static_cast<void**>(object) = pool->free_list;
    pool->free_list = object;
}

uint64_t velk_bulk_total_bytes() {
    return total_bytes;
}

uint64_t velk_bulk_total_blocks() {
    return total_blocks;
}

// Walks the block chain through each block's first word. The free list is cleared too, because
// every object on it lived in those blocks.
void velk_bulk_pool_release(velk_bulk_pool* pool) {
    void* block = pool->blocks;
    while (block) {
        void* next = *static_cast<void**>(block);
        free(block);
        block = next;
    }
    pool->blocks = nullptr;
    pool->free_list = nullptr;
}
