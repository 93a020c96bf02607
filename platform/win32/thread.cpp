// Windows edition of platform/thread.h: C-runtime threads and slim reader/writer locks.

#include "platform/thread.h"

#include <windows.h>

#include <process.h>

#include <new>

namespace {

struct thread_start_record {
    void (*callback)(void*);
    void* arg;
};

unsigned __stdcall thread_trampoline(void* data) {
    thread_start_record record = *static_cast<thread_start_record*>(data);
    delete static_cast<thread_start_record*>(data);
    record.callback(record.arg);
    return 0;
}

SRWLOCK* lock_of(unsigned char* storage) {
    return reinterpret_cast<SRWLOCK*>(storage);
}

}  // namespace

bool platform_thread_start_detached(void (*callback)(void*), void* arg) {
    if (!callback)
        return false;
    thread_start_record* record = new (std::nothrow) thread_start_record{callback, arg};
    if (!record)
        return false;
    // _beginthreadex rather than CreateThread: the C runtime sets up its per-thread data.
    uintptr_t thread = _beginthreadex(nullptr, 0, thread_trampoline, record, 0, nullptr);
    if (thread == 0) {
        delete record;
        return false;
    }
    // Detached: the thread runs on; only our handle to it goes.
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

uint64_t platform_current_thread_id() {
    return static_cast<uint64_t>(GetCurrentThreadId());
}

static_assert(sizeof(SRWLOCK) <= 64, "platform_mutex storage too small");

platform_mutex::platform_mutex() {
    InitializeSRWLock(lock_of(storage_));
}
platform_mutex::~platform_mutex() = default;  // a slim lock holds no system resource
void platform_mutex::lock() {
    AcquireSRWLockExclusive(lock_of(storage_));
}
void platform_mutex::unlock() {
    ReleaseSRWLockExclusive(lock_of(storage_));
}
bool platform_mutex::try_lock() {
    return TryAcquireSRWLockExclusive(lock_of(storage_)) != 0;
}
