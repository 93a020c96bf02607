#pragma once
// Growable array of pointers with inline room for 26 entries; doubles when full.

class pointer_vector {
  public:
    static constexpr int inline_capacity = 26;

    pointer_vector() = default;
    pointer_vector(const pointer_vector& other);
    pointer_vector& operator=(const pointer_vector& other);
    ~pointer_vector();

    void add(void* item);
    void push(void* item) { add(item); }
    void* get(int index) const { return (index >= 0 && index < count_) ? items_[index] : nullptr; }
    void* operator[](int index) const { return get(index); }
    void set(int index, void* item);
    // Removes the entry at `index`, keeping the order of the others.
    void remove_at(int index);
    // Removes the first entry equal to `item`; false when there is none.
    bool remove(void* item);
    // Index of the first entry equal to `item`, or -1.
    int find(const void* item) const;
    // Removes and returns the last entry (null when empty).
    void* pop_last();
    // Empties the vector; the storage is kept.
    void clear() { count_ = 0; }

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }
    void** data() { return items_; }
    void* const* begin() const { return items_; }
    void* const* end() const { return items_ + count_; }

  private:
    void grow();

    void* inline_items_[inline_capacity] = {};
    void** items_ = inline_items_;
    int count_ = 0;
    int capacity_ = inline_capacity;
};
