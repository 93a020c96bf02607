/*
 * A growable array of untyped pointers whose storage is either inline_items_ or a malloc'd block
 * that doubles with each growth. It frees only its own storage, never the objects pointed to.
 * Copying copies the pointer values, and a failed allocation is reported by a HARDFAIL notify
 * while the contents stay as they were.
 */
#include "foundation/pointer_vector.h"

#include <cstdlib>
#include <cstring>

#include "foundation/log.h"

pointer_vector::pointer_vector(const pointer_vector& other) {
    *this = other;
}

pointer_vector& pointer_vector::operator=(const pointer_vector& other) {
    if (this == &other)
        return *this;
    // count_ is set to zero first, so grow copies none of the old content.
    count_ = 0;
    while (capacity_ < other.count_) grow();
    if (other.count_ > 0)
        memcpy(items_, other.items_, sizeof(void*) * static_cast<size_t>(other.count_));
    count_ = other.count_;
    return *this;
}

pointer_vector::~pointer_vector() {
    if (items_ != inline_items_)
        free(items_);
}

void pointer_vector::grow() {
    // Capacity goes from 0 to 1, then 2, 4, 8 and so on.
    int new_capacity = capacity_ ? capacity_ * 2 : 1;
    void** bigger = static_cast<void**>(malloc(sizeof(void*) * static_cast<size_t>(new_capacity)));
    if (!bigger) {
        library_code_notify("Error in pointer_vector::grow(), alloc failed.", NOTIFY_HARDFAIL, MODULE_CORE);
        return;
    }
    if (count_ > 0)
        memcpy(bigger, items_, sizeof(void*) * static_cast<size_t>(count_));
    // The inline array is never freed; only an earlier malloc'd block is.
    if (items_ != inline_items_)
        free(items_);
    items_ = bigger;
    capacity_ = new_capacity;
}

void pointer_vector::add(void* item) {
    if (count_ >= capacity_) {
        grow();
        // If grow failed, the capacity is unchanged, and the item is dropped after the notify.
        if (count_ >= capacity_)
            return;
    }
    items_[count_++] = item;
}

void pointer_vector::set(int index, void* item) {
    if (index >= 0 && index < count_)
        items_[index] = item;
}

void pointer_vector::remove_at(int index) {
    if (index < 0 || index >= count_)
        return;
    // Shifts the tail down one slot and keeps the order; removing index 1 of 4 moves 2 items.
    memmove(items_ + index, items_ + index + 1, sizeof(void*) * static_cast<size_t>(count_ - index - 1));
    count_--;
}

// Removes only the first matching pointer; later duplicates stay.
bool pointer_vector::remove(void* item) {
    int index = find(item);
    if (index < 0)
        return false;
    remove_at(index);
    return true;
}

int pointer_vector::find(const void* item) const {
    for (int i = 0; i < count_; i++)
        if (items_[i] == item)
            return i;
    return -1;
}

void* pointer_vector::pop_last() {
    // Returns null when empty, which looks the same as a stored null pointer.
    return count_ > 0 ? items_[--count_] : nullptr;
}
