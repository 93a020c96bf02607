// Counts heap allocations made through operator new while counting is on.
#pragma once

void bench_alloc_counting(bool on);
long bench_alloc_count();
