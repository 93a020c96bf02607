// A FIFO of bytes kept in one contiguous buffer, so a whole frame can be checked and parsed in
// place. The buffer's capacity is kept between frames: a connection in steady state allocates
// nothing here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class rpc_byte_queue {
  public:
    size_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    const uint8_t* data() const { return buffer_.get() + begin_; }

    // Appends n bytes; returns false (storing nothing) only when memory cannot be had.
    bool append(const void* bytes, size_t n);
    // Appends the bytes that `fill` writes into n bytes of room (fill returns the count written).
    template <typename F>
    bool append_with(size_t n, F&& fill) {
        if (!make_room(n))
            return false;
        end_ += fill(buffer_.get() + end_);
        return true;
    }
    // Room for n bytes at the end (null when memory cannot be had), then how many were written there.
    uint8_t* reserve(size_t n) { return make_room(n) ? buffer_.get() + end_ : nullptr; }
    void commit(size_t n) { end_ += n; }
    void consume(size_t n);
    // At most this many bytes are ever held (0: no limit); the buffer never grows beyond it.
    void set_limit(size_t limit) { limit_ = limit; }
    // Bytes that may still be appended (SIZE_MAX without a limit).
    size_t space() const { return limit_ ? limit_ - size() : SIZE_MAX; }
    size_t copy_out(void* dest, size_t n);
    void clear();

  private:
    bool make_room(size_t n);

    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
    size_t limit_ = 0;
};
