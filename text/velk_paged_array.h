// A growable array kept in fixed-size pages, for scrollback structures that grow without bound:
// growing never copies what is stored, and the memory held is at most one page above the contents
// at each end. It grows at the front too (rows wrapped backwards from the newest text).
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

    T& operator[](size_t i) {
        i += front_;
        return pages_[i >> PageBits][i & page_mask];
    }
    const T& operator[](size_t i) const {
        i += front_;
        return pages_[i >> PageBits][i & page_mask];
    }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if (((size_ + front_) >> PageBits) >= pages_.size())
            pages_.emplace_back(new T[page_size]);
        (*this)[size_] = value;
        ++size_;
    }
    // Puts the first n entries of `from` before the first entry.
    void prepend(const velk_paged_array& from, size_t n) {
        if (n == 0)
            return;
        if (front_ < n) {
            const size_t new_pages = (n - front_ + page_size - 1) >> PageBits;
            std::vector<std::unique_ptr<T[]>> pages;
            pages.reserve(new_pages + pages_.size());
            for (size_t i = 0; i < new_pages; ++i) pages.emplace_back(new T[page_size]);
            for (auto& page : pages_) pages.push_back(std::move(page));
            pages_ = std::move(pages);
            front_ += new_pages << PageBits;
        }
        front_ -= n;
        size_ += n;
        for (size_t i = 0; i < n; ++i) (*this)[i] = from[i];
    }
    // Keeps the first n entries (n <= size()); pages above them are released.
    void truncate(size_t n) {
        if (n >= size_)
            return;
        size_ = n;
        size_t keep = (front_ + n + page_size - 1) >> PageBits;
        pages_.resize(keep);
    }
    void clear() {
        pages_.clear();
        pages_.shrink_to_fit();
        size_ = 0;
        front_ = 0;
    }
    size_t bytes_held() const {
        return pages_.size() * page_size * sizeof(T) + pages_.capacity() * sizeof(void*);
    }

  private:
    std::vector<std::unique_ptr<T[]>> pages_;
    size_t size_ = 0;
    size_t front_ = 0;  // unused entries before the first, in the first page(s)
};
