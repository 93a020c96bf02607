#pragma once
// Thread start and mutexes for library code.

#include "platform/thread.h"

// Starts a detached thread that calls callback(arg); true when it started.
bool velk_thread_start(void (*callback)(void*), void* arg);

class velk_mutex {
  public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

  private:
    platform_mutex mutex_;
};

// Holds a velk_mutex for the lifetime of the guard.
class velk_mutex_lock {
  public:
    explicit velk_mutex_lock(velk_mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~velk_mutex_lock() { mutex_.unlock(); }
    velk_mutex_lock(const velk_mutex_lock&) = delete;
    velk_mutex_lock& operator=(const velk_mutex_lock&) = delete;

  private:
    velk_mutex& mutex_;
};
