/*
 * Implements the byte queue's buffer management. make_room first uses free space at the end, then
 * compacts by moving the held bytes to the front, and only then reallocates a larger buffer. A
 * limit caps the buffer size. consume advances the start and resets to an empty buffer when
 * everything has been read.
 */
#include "velk_rpc/rpc_byte_queue.h"

#include <cstring>
#include <new>

namespace {
// A queue that grew for one large frame gives the memory back once it runs empty.
constexpr size_t kept_capacity = 1u << 20;
}  // namespace

bool rpc_byte_queue::make_room(size_t n) {
    if (capacity_ - end_ >= n)
        return true;
    const size_t used = size();
    // Compaction is used only when the bytes held fill at most half the buffer, so large queues
    // are not moved over and over for small appends.
    if (begin_ > 0 && capacity_ - used >= n && used <= capacity_ / 2) {
        memmove(buffer_.get(), buffer_.get() + begin_, used);
        begin_ = 0;
        end_ = used;
        return true;
    }
    // Growth doubles from the current capacity, or from 65536 for an empty buffer. For example,
    // 200000 bytes into an empty queue give 65536, then 131072, then 262144.
    size_t wanted = capacity_ ? capacity_ : 65536;
    while (wanted - used < n) wanted *= 2;
    if (limit_ && wanted > limit_)
        wanted = limit_;
    // Even capped at the limit, the buffer must still fit the bytes held plus n. Otherwise nothing
    // is changed.
    if (wanted < used || wanted - used < n)
        return false;  // the limit leaves too little room
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[wanted]);
    if (!grown)
        return false;
    if (used)
        memcpy(grown.get(), buffer_.get() + begin_, used);
    buffer_ = std::move(grown);
    capacity_ = wanted;
    begin_ = 0;
    end_ = used;
    return true;
}

bool rpc_byte_queue::append(const void* bytes, size_t n) {
    if (n == 0)
        return true;
    if (!make_room(n))
        return false;
    memcpy(buffer_.get() + end_, bytes, n);
    end_ += n;
    return true;
}

void rpc_byte_queue::consume(size_t n) {
    if (n >= size()) {
        begin_ = end_ = 0;
        // Emptying resets the offsets to 0, so the next append starts at the front. Only buffers
        // over 1 MiB are freed.
        if (capacity_ > kept_capacity) {
            buffer_.reset();
            capacity_ = 0;
        }
        return;
    }
    begin_ += n;
}

size_t rpc_byte_queue::copy_out(void* dest, size_t n) {
    if (n > size())
        n = size();
    if (n)
        memcpy(dest, data(), n);
    consume(n);
    return n;
}

void rpc_byte_queue::clear() {
    consume(size());
}
