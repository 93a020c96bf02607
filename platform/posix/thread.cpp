/*
 * Starts detached POSIX threads and wraps a pthread mutex behind the platform's own types. A start
 * heap-allocates a record holding the callback and its argument, which passes to the new thread
 * through pthread_create; the thread's trampoline copies the record, frees it, then runs the
 * callback. platform_mutex builds its pthread mutex inside its own 64-byte storage, so the header
 * needs no pthread include.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <new>

namespace {

struct thread_start_record {
    void (*callback)(void*);
    void* arg;
};

void* thread_trampoline(void* data) {
    // The record is copied out and freed before the callback runs, so it is released even when the
    // callback never returns.
    thread_start_record record = *static_cast<thread_start_record*>(data);
    delete static_cast<thread_start_record*>(data);
    record.callback(record.arg);
    return nullptr;
}

}  // namespace

bool platform_thread_start_detached(void (*callback)(void*), void* arg) {
    if (!callback)
        return false;
    // From here the record belongs to the new thread once pthread_create succeeds; only a failed
    // start frees it below.
    thread_start_record* record = new (std::nothrow) thread_start_record{callback, arg};
    if (!record)
        return false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, thread_trampoline, record);
    // The attributes are copied at creation, so destroying them right after is allowed whether or
    // not the start worked.
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete record;
        return false;
    }
    return true;
}

uint64_t platform_current_thread_id() {
    return static_cast<uint64_t>(pthread_self());
}

// The mutex is built inside storage_ (64 bytes, 16-aligned), so it has to fit there.
static_assert(sizeof(pthread_mutex_t) <= 64, "platform_mutex storage too small");

platform_mutex::platform_mutex() {
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(storage_), nullptr);
}
platform_mutex::~platform_mutex() {
    pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_));
}
void platform_mutex::lock() {
    pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_));
}
void platform_mutex::unlock() {
    pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_));
}
bool platform_mutex::try_lock() {
    return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(storage_)) == 0;
}
