// A growable array kept in fixed-size pages, for scrollback structures that grow without bound:
// growing never copies what is stored, and the memory held is at most one page above the contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

template <typename T, int PageBits = 16>
class velk_paged_array {
  public:
    static constexpr size_t page_size = size_t(1) << PageBits;
    static constexpr size_t page_mask = page_size - 1;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](size_t i) { return pages_[i >> PageBits][i & page_mask]; }
    const T& operator[](size_t i) const { return pages_[i >> PageBits][i & page_mask]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if ((size_ >> PageBits) >= pages_.size())
            pages_.emplace_back(new T[page_size]);
        (*this)[size_] = value;
        ++size_;
    }
    // Keeps the first n entries (n <= size()); pages above them are released.
    void truncate(size_t n) {
        if (n >= size_)
            return;
        size_ = n;
        size_t keep = (n + page_size - 1) >> PageBits;
        pages_.resize(keep);
    }
    void clear() {
        pages_.clear();
        pages_.shrink_to_fit();
        size_ = 0;
    }
    size_t bytes_held() const {
        return pages_.size() * page_size * sizeof(T) + pages_.capacity() * sizeof(void*);
    }

  private:
    std::vector<std::unique_ptr<T[]>> pages_;
    size_t size_ = 0;
};
