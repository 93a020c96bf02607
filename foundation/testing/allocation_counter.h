#pragma once
// Counts C++ heap allocations (every form of operator new) while counting is on, so a test or a
// benchmark can show that a steady state allocates nothing. Linking the qv_allocation_counter object
// library replaces the program's global operator new and delete; nothing else should link it.
#include <cstdint>

// Turning counting on starts again from zero.
void allocation_counting(bool on);
int64_t allocation_count();
