#pragma once
// Binary heap of pointers ordered by a comparison function: a negative result of compare(a, b)
// puts a first. Stored from index 1; starts with room for 254 entries and grows to 2n + 2.

typedef int (*priority_heap_compare)(const void* a, const void* b);

class priority_heap {
  public:
    explicit priority_heap(priority_heap_compare compare);
    ~priority_heap();
    priority_heap(const priority_heap&) = delete;
    priority_heap& operator=(const priority_heap&) = delete;

    // A null pointer is ignored.
    void push(void* item);
    // The first pointer in the order, or null when empty.
    void* pop();
    void* peek() const { return count_ > 0 ? items_[1] : nullptr; }
    int count() const { return count_; }
    void clear() { count_ = 0; }

  private:
    bool grow();

    priority_heap_compare compare_;
    void** items_ = nullptr;
    int room_ = 0;  // entries the array can hold (index 1 .. room_)
    int count_ = 0;
};
