#pragma once
// Threads and mutexes.

#include <cstdint>

// Starts a detached thread with the default stack that calls `callback(arg)`.
bool platform_thread_start_detached(void (*callback)(void*), void* arg);

// An identifier of the calling thread, comparable for equality.
uint64_t platform_current_thread_id();

// A plain, non-recursive operating-system mutex: wait without time-out, release.
class platform_mutex {
  public:
    platform_mutex();
    ~platform_mutex();
    platform_mutex(const platform_mutex&) = delete;
    platform_mutex& operator=(const platform_mutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

  private:
    alignas(16) unsigned char storage_[64];
};
