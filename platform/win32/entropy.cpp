// Windows edition of platform/entropy.h: the system's preferred generator.

#include "platform/entropy.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdint>

// Fills the buffer in chunks of at most 1 MiB, since the generator takes a ULONG count; size 0
// returns true at once, and a failure midway returns false with the buffer partly filled.
bool platform_entropy(void* buffer, size_t size) {
    if (!buffer)
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, 1u << 20));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        out += chunk;
        size -= chunk;
    }
    return true;
}
