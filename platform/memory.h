#pragma once
// The process's heap.

// Hands the heap's free pages back to the operating system, where the allocator keeps them
// otherwise (after a large structure was freed, e.g. a cleared scrollback). Costs a walk of the
// free lists: call it after such a release, not on every pass.
void platform_release_free_memory();
