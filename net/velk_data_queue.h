#pragma once
// A FIFO of bytes kept in blocks of 4,072 bytes, optionally limited to a number of blocks. Used by
// the line framers for their receive and send streams and by the HTTP downloader. Blocks are
// recycled through a free list and never returned to the heap, so steady traffic allocates nothing.
//
// The free list is shared by all threads under a lock (the HTTP downloader runs its queues on the
// updater thread while the framers use theirs on the main thread); one queue is used by one thread
// at a time.

#include <cstdint>

struct private_socket_queue_buffer {
    static constexpr int capacity = 4072;

    int32_t fill = 0;      // bytes stored in data
    int32_t read_pos = 0;  // bytes already taken from data
    private_socket_queue_buffer* next = nullptr;
    char data[capacity];
};

class velk_data_queue {
  public:
    static constexpr int block_size = private_socket_queue_buffer::capacity;

    // max_blocks <= 0: no limit (the framers use -1).
    explicit velk_data_queue(int max_blocks = -1) : max_blocks_(max_blocks) {}
    ~velk_data_queue() { clear(); }
    velk_data_queue(const velk_data_queue&) = delete;
    velk_data_queue& operator=(const velk_data_queue&) = delete;

    // Bytes waiting to be read.
    int bytes_available() const;
    // Bytes that can still be written: -1 without a limit.
    int get_remaining_space() const;
    bool is_empty() const;

    // Copies up to size bytes out of the queue; returns the count copied.
    int read_block(void* dest, int size);
    // Appends bytes; returns the count stored, short only when the queue is full or out of memory.
    int write_bytes(const void* source, int size);
    // Appends a zero-terminated text (without its terminator).
    int write_string(const char* text);
    // Releases every block; the queue is empty and not full afterwards.
    void clear();

    // A write was refused for lack of blocks since the last block was added or released.
    bool is_full() const { return full_; }
    int block_count() const { return block_count_; }
    int max_blocks() const { return max_blocks_; }
    void set_max_blocks(int max_blocks) { max_blocks_ = max_blocks; }

    // Blocks parked on the free list (for tests and statistics).
    static int free_block_count();
    // Tests only: returns the parked blocks to the heap.
    static void trim_free_list_for_tests();

  private:
    bool try_create_new_buffer();
    void release_head();

    private_socket_queue_buffer* head_ = nullptr;
    private_socket_queue_buffer* tail_ = nullptr;
    private_socket_queue_buffer* write_block_ = nullptr;
    int max_blocks_ = -1;
    int block_count_ = 0;
    bool full_ = false;
};
