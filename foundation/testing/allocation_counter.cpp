/*
 * Replaces the global operator new and delete with malloc and free, counting each new call while
 * the counting flag is set. Only calls through operator new are counted; direct malloc or realloc
 * calls are not.
 */
#include "foundation/testing/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed atomics keep the count exact under concurrent allocation, though a call that races with
// a switch may or may not be counted.
std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};

void* counted_allocation(size_t size) noexcept {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // A zero-byte request still gets one byte, because operator new must return a distinct
    // non-null pointer.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void allocation_counting(bool on) {
    if (on) {
        // The count is zeroed while counting is still off, so nothing is added before the new
        // start.
        allocations = 0;
    }
    counting = on;
}

int64_t allocation_count() {
    return allocations.load();
}

// Every plain form of new and delete is replaced together, so each pair stays matched. The pairs are
// malloc and free on purpose; GCC cannot see that across inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
    if (void* pointer = counted_allocation(size)) {
        return pointer;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* pointer = counted_allocation(size)) {
        return pointer;
    }
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return counted_allocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return counted_allocation(size);
}
void operator delete(void* pointer) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept {
    std::free(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    std::free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    std::free(pointer);
}
