/*
 * Wraps the platform's detached thread start, reporting a null callback or a failed start through
 * library_code_notify and returning false for either.
 */
#include "foundation/thread.h"

#include "foundation/log.h"

bool velk_thread_start(void (*callback)(void*), void* arg) {
    if (!callback) {
        library_code_notify("Error in velk_thread_start(), NULL callback.", NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    if (!platform_thread_start_detached(callback, arg)) {
        library_code_notify("Error in velk_thread_start(), thread start failed.", NOTIFY_SOFTFAIL,
                            MODULE_CORE);
        return false;
    }
    return true;
}
