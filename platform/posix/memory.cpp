#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void platform_release_free_memory() {
#if defined(__GLIBC__)
    // glibc returns only the top of the heap by itself; pages freed below live allocations stay
    // resident until trimmed.
    malloc_trim(0);
#endif
}
