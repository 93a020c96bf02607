/*
 * A byte FIFO built as a linked list of fixed-size blocks from head_ to tail_. Writes append into
 * write_block_, and reads consume from head_. Blocks come from and go back to one process-wide
 * free list rather than being freed. max_blocks_ bounds the queue, and full_ records that a write
 * hit that bound.
 */
#include "net/velk_data_queue.h"

#include <cstring>
#include <new>

#include "foundation/log.h"
#include "foundation/thread.h"

namespace {

// Parked blocks of the whole process. Locked, because the HTTP downloader's queues live on the
// updater thread while the framers' queues live on the main thread.
struct queue_block_free_list {
    velk_mutex lock;
    private_socket_queue_buffer* first = nullptr;
    int count = 0;

    // Frees every parked block, unlike put(), which only parks it.
    void trim() {
        velk_mutex_lock guard(lock);
        while (first != nullptr) {
            private_socket_queue_buffer* next = first->next;
            delete first;
            first = next;
        }
        count = 0;
    }

    // The allocation happens outside the lock. A parked block keeps its old fill, read_pos and
    // next, so they are reset here for both paths.
    private_socket_queue_buffer* get() {
        private_socket_queue_buffer* block = nullptr;
        {
            velk_mutex_lock guard(lock);
            block = first;
            if (block != nullptr) {
                first = block->next;
                --count;
            }
        }
        if (block == nullptr) {
            block = new (std::nothrow) private_socket_queue_buffer;
            if (block == nullptr) {
                return nullptr;
            }
        }
        block->fill = 0;
        block->read_pos = 0;
        block->next = nullptr;
        return block;
    }

    void put(private_socket_queue_buffer* block) {
        velk_mutex_lock guard(lock);
        block->next = first;
        first = block;
        ++count;
    }
};

// One instance that every queue shares, so blocks released by one queue are reused by any other.
queue_block_free_list free_blocks;

void notify_queue(const char* text, int flags) {
    library_code_notify(text, flags, MODULE_SOCKET);
}

}  // namespace

int velk_data_queue::free_block_count() {
    velk_mutex_lock guard(free_blocks.lock);
    return free_blocks.count;
}

void velk_data_queue::trim_free_list_for_tests() {
    free_blocks.trim();
}

// A drained head with more blocks behind it is reported, and the queue then claims nothing is
// available.
int velk_data_queue::bytes_available() const {
    if (head_ == nullptr) {
        return 0;
    }
    if (head_->read_pos >= head_->fill && head_->next != nullptr) {
        notify_queue("Warning in velk_data_queue::read_block(), top buffer empty in list of other buffers.",
                     NOTIFY_SANITY);
        return 0;
    }
    int total = 0;
    for (const private_socket_queue_buffer* block = head_; block != nullptr; block = block->next) {
        total += block->fill - block->read_pos;
    }
    return total;
}

// Counts fill, not unread bytes, so bytes already read stay charged until their block is released.
// Example: max_blocks_ 2 with one block holding 100 bytes, all of them read, gives 2 * block_size
// - 100.
int velk_data_queue::get_remaining_space() const {
    if (max_blocks_ < 0) {
        return -1;
    }
    int stored = 0;
    for (const private_socket_queue_buffer* block = head_; block != nullptr; block = block->next) {
        stored += block->fill;
    }
    int remaining = max_blocks_ * block_size - stored;
    if (remaining < 0) {
        notify_queue("Warning in velk_data_queue::get_remaining_space(), negative available space?",
                     NOTIFY_SANITY);
        return 0;
    }
    return remaining;
}

// A single block read to its fill counts as empty even though it is still linked.
bool velk_data_queue::is_empty() const {
    return head_ == nullptr || (head_->next == nullptr && head_->read_pos >= head_->fill);
}

// Only a positive max_blocks_ is a bound here; 0 or a negative value lets the queue grow.
bool velk_data_queue::try_create_new_buffer() {
    if (max_blocks_ > 0 && block_count_ >= max_blocks_) {
        full_ = true;
        return false;
    }
    private_socket_queue_buffer* block = free_blocks.get();
    if (block == nullptr) {
        notify_queue(
            "Error in velk_data_queue::try_create_new_buffer(), memory allocation fail in "
            "private_socket_queue_buffer::get_buffer().",
            NOTIFY_HARDFAIL);
        return false;
    }
    if (tail_ == nullptr) {
        head_ = block;
    } else {
        tail_->next = block;
    }
    tail_ = block;
    write_block_ = block;
    ++block_count_;
    full_ = false;
    return true;
}

// Returns the bytes stored, which can be fewer than size when the bound is reached or allocation
// fails; the rest are not kept.
int velk_data_queue::write_bytes(const void* source, int size) {
    const char* from = static_cast<const char*>(source);
    int stored = 0;
    while (stored < size) {
        if (write_block_ == nullptr && !try_create_new_buffer()) {
            break;
        }
        int room = block_size - write_block_->fill;
        int count = size - stored < room ? size - stored : room;
        std::memcpy(write_block_->data + write_block_->fill, from + stored, static_cast<size_t>(count));
        write_block_->fill += count;
        stored += count;
        // Dropping the full block makes the next byte ask for a new one, so room above is never
        // zero.
        if (write_block_->fill == block_size) {
            write_block_ = nullptr;
        }
    }
    return stored;
}

// Writes strlen bytes without the terminator; a null text stores nothing.
int velk_data_queue::write_string(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    return write_bytes(text, static_cast<int>(std::strlen(text)));
}

// Needs a non-null head_. The block goes back to the free list, and write_block_ is cleared if it
// pointed there.
void velk_data_queue::release_head() {
    private_socket_queue_buffer* block = head_;
    head_ = block->next;
    if (head_ == nullptr) {
        tail_ = nullptr;
    }
    if (write_block_ == block) {
        write_block_ = nullptr;
    }
    free_blocks.put(block);
    --block_count_;
    full_ = false;
}

// Copies up to size bytes and returns how many it copied; zero when the queue is empty.
int velk_data_queue::read_block(void* dest, int size) {
    char* to = static_cast<char*>(dest);
    int copied = 0;
    while (head_ != nullptr) {
        int waiting = head_->fill - head_->read_pos;
        int count = size - copied < waiting ? size - copied : waiting;
        if (count > 0) {
            std::memcpy(to + copied, head_->data + head_->read_pos, static_cast<size_t>(count));
            head_->read_pos += count;
            copied += count;
        }
        if (head_->read_pos < head_->fill) {
            break;  // the caller's buffer is full
        }
        // A block that is not full is the one being written, so it stays linked and later writes
        // append after its fill.
        if (head_->fill < block_size) {
            // Still the block being written: keep it for further writes.
            if (head_->next != nullptr) {
                notify_queue("Warning in velk_data_queue::read_block(), more buffers in list than expected.",
                             NOTIFY_SANITY);
            }
            break;
        }
        // A full block read to its end is released at once, so a bounded queue can take more.
        release_head();
    }
    return copied;
}

// Blocks go back to the free list rather than being freed.
void velk_data_queue::clear() {
    while (head_ != nullptr) {
        release_head();
    }
    write_block_ = nullptr;
    block_count_ = 0;
    full_ = false;
}
