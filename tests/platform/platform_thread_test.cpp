/*
 * Checks the thread and mutex wrappers: two detached threads increment one counter under the
 * mutex, and try_lock is probed from another thread while the test holds the lock. Detached
 * threads cannot be joined, so each wait is a bounded poll with short sleeps.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/time.h"

namespace {

// Shared by both threads through a void pointer; value needs the mutex, while the completion count
// and the id are atomics read without it.
struct shared_counter {
    platform_mutex mutex;
    long value = 0;
    std::atomic<int> done{0};
    std::atomic<uint64_t> thread_id{0};
};

void add_many(void* arg) {
    shared_counter* counter = static_cast<shared_counter*>(arg);
    for (int i = 0; i < 100000; i++) {
        counter->mutex.lock();
        counter->value++;
        counter->mutex.unlock();
    }
    // Recorded so the test can show that the work ran on a thread other than its own.
    counter->thread_id = platform_current_thread_id();
    counter->done++;
}

}  // namespace

TEST(platform_thread, detached_threads_run_and_the_mutex_serialises_them) {
    shared_counter counter;
    ASSERT_TRUE(platform_thread_start_detached(add_many, &counter));
    ASSERT_TRUE(platform_thread_start_detached(add_many, &counter));
    // Waits for the two threads to report; bounded so a broken start cannot hang the suite.
    for (int waited = 0; counter.done.load() < 2 && waited < 10000; waited++) platform_sleep_ms(1);
    ASSERT_EQ(counter.done.load(), 2);
    counter.mutex.lock();
    // 2 × 100000 increments; the total comes out exact only if no two increments interleaved.
    EXPECT_EQ(counter.value, 200000);
    counter.mutex.unlock();
    EXPECT_NE(counter.thread_id, platform_current_thread_id());
    EXPECT_FALSE(platform_thread_start_detached(nullptr, nullptr));
}

TEST(platform_thread, try_lock_fails_while_held) {
    platform_mutex mutex;
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
    mutex.lock();
    std::atomic<int> result{-1};
    // Carries both pointers through the single void argument, since the lambda captures nothing
    // and so converts to a plain function pointer.
    struct probe {
        platform_mutex* mutex;
        std::atomic<int>* result;
    } data{&mutex, &result};
    platform_thread_start_detached(
        [](void* arg) {
            probe* p = static_cast<probe*>(arg);
            *p->result = p->mutex->try_lock() ? 1 : 0;
        },
        &data);
    for (int waited = 0; result.load() < 0 && waited < 10000; waited++) platform_sleep_ms(1);
    EXPECT_EQ(result.load(), 0);
    mutex.unlock();
}
