#pragma once
// Random bytes from the operating system, for seeding generators that must differ between runs and
// installations.

#include <cstddef>

// Fills `buffer` with `size` bytes from the system's entropy source; false when it cannot.
bool platform_entropy(void* buffer, size_t size);
