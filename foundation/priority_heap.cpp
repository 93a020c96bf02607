/*
 * Keeps a binary heap in a realloc-grown array whose slot 0 is unused, so the parent of slot i is
 * i / 2 and its children are 2i and 2i + 1. push makes room through grow and then sifts the new
 * pointer up from the end. pop takes slot 1 and sifts the old last pointer down from the root.
 */
#include "foundation/priority_heap.h"

#include <cstdlib>

#include "foundation/log.h"

namespace {

constexpr int initial_room = 254;

}  // namespace

priority_heap::priority_heap(priority_heap_compare compare) : compare_(compare) {}

priority_heap::~priority_heap() {
    free(items_);
}

bool priority_heap::grow() {
    // The room goes 254, 510, 1022 and so on, doubling and adding 2; realloc is asked for one
    // extra slot because slot 0 is never used.
    int new_room = items_ ? room_ * 2 + 2 : initial_room;
    void** bigger = static_cast<void**>(realloc(items_, sizeof(void*) * static_cast<size_t>(new_room + 1)));
    if (!bigger) {
        library_code_notify("Error in priority_heap::push(), alloc failed.", NOTIFY_HARDFAIL, MODULE_CORE);
        return false;
    }
    items_ = bigger;
    room_ = new_room;
    return true;
}

void priority_heap::push(void* item) {
    if (!item)
        return;
    // When grow fails, the old array and count stay as they were and the item is dropped.
    if (count_ >= room_ && !grow())
        return;
    int at = ++count_;
    while (at > 1 && compare_(item, items_[at / 2]) < 0) {
        items_[at] = items_[at / 2];
        at /= 2;
    }
    items_[at] = item;
}

void* priority_heap::pop() {
    if (count_ == 0)
        return nullptr;
    void* first = items_[1];
    void* last = items_[count_--];
    int at = 1;
    for (;;) {
        int child = at * 2;
        if (child > count_)
            break;
        if (child + 1 <= count_ && compare_(items_[child + 1], items_[child]) < 0)
            child++;
        if (compare_(items_[child], last) >= 0)
            break;
        items_[at] = items_[child];
        at = child;
    }
    if (count_ > 0)
        items_[at] = last;
    return first;
}
