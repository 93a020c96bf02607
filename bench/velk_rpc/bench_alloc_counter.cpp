/*
 * Replaces the global operator new and delete so that, while bench_alloc_counting(true) is in
 * force, every allocation through operator new bumps a counter that resets whenever counting is
 * switched on.
 */
#include "bench/velk_rpc/bench_alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> count{0};
}  // namespace

void bench_alloc_counting(bool on) {
    if (on)
        count = 0;
    counting = on;
}
long bench_alloc_count() {
    return count.load();
}

void* operator new(size_t size) {
    if (counting.load(std::memory_order_relaxed))
        count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
