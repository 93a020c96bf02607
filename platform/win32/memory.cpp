// Windows edition of platform/memory.h.

#include "platform/memory.h"

#include <malloc.h>

void platform_release_free_memory() {
    // The C runtime's heap hands its free blocks back to the system here.
    _heapmin();
}
