/*
 * Caches the start offsets of the lines in the model's text store. Each public call takes the
 * mutex and calls catch_up(), which scans only the bytes past scanned_ for '\n', page by page, and
 * appends the offset after each one. starts_ always holds at least one entry, the start of the
 * line after the last newline; that line counts only once it has a byte. A new store generation
 * resets the cache and advances first_number_.
 */
#include "text/scrollback_lines.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "text/velk_textctrl_model.h"

void scrollback_lines::catch_up() const {
    const velk_text_store& store = model_.store();
    if (store.generation() != generation_) {
        // Cleared: every line held is gone, and the numbers go on after them.
        const bool tail_empty = starts_.back() == scanned_;
        // Worked: starts_ {0, 6, 12} with scanned_ 12 means two whole lines and an empty tail, so
        // first_number_ grows by 2.
        first_number_ += starts_.size() - (tail_empty ? 1 : 0);
        starts_.assign(1, 0);
        scanned_ = 0;
        generation_ = store.generation();
    }
    const uint64_t end = store.text_end();
    // A line end is one byte of its own: the colour markers never hold one.
    while (scanned_ < end) {
        // The scan stops at each page boundary because arena_page() hands out one page's bytes;
        // page_end is the next multiple of page_size above scanned_.
        const uint64_t page_end = ((scanned_ >> velk_text_store::page_bits) + 1)
                                  << velk_text_store::page_bits;
        const uint64_t stop = end < page_end ? end : page_end;
        const uint8_t* base = store.arena_page(size_t(scanned_ >> velk_text_store::page_bits));
        // The offset within the page; this mask needs page_size to be a power of two.
        const size_t in = size_t(scanned_ & (velk_text_store::page_size - 1));
        const uint8_t* p = base + in;
        const uint8_t* last = base + in + size_t(stop - scanned_);
        while (p < last) {
            const void* hit = std::memchr(p, '\n', size_t(last - p));
            if (!hit)
                break;
            const uint8_t* newline = static_cast<const uint8_t*>(hit);
            // Converted back to an arena offset: the byte after the newline starts the next line.
            starts_.push_back(scanned_ + uint64_t(newline - (base + in)) + 1);
            p = newline + 1;
        }
        scanned_ = stop;
    }
}

size_t scrollback_lines::line_count() const {
    std::lock_guard<std::recursive_mutex> lock(model_.mutex());
    catch_up();
    return starts_.size() - (starts_.back() == scanned_ ? 1 : 0);
}

uint64_t scrollback_lines::first_line_number() const {
    std::lock_guard<std::recursive_mutex> lock(model_.mutex());
    catch_up();
    return first_number_;
}

bool scrollback_lines::line_range(size_t index, uint64_t* begin, uint64_t* end) const {
    std::lock_guard<std::recursive_mutex> lock(model_.mutex());
    catch_up();
    // A tail entry with nothing after the last newline is not a line.
    if (index >= starts_.size() || (index + 1 == starts_.size() && starts_.back() == scanned_))
        return false;
    *begin = starts_[index];
    *end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : scanned_;
    return true;
}

std::string scrollback_lines::line_text(size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(model_.mutex());
    uint64_t begin = 0, end = 0;
    if (!line_range(index, &begin, &end))
        return {};
    std::string text;
    model_.store().for_each_text_span(begin, end, [&](const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != '\r')
                text.push_back(p[i]);
        }
    });
    return text;
}

size_t scrollback_lines::line_at(uint64_t offset) const {
    std::lock_guard<std::recursive_mutex> lock(model_.mutex());
    catch_up();
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return after == starts_.begin() ? 0 : size_t(after - starts_.begin()) - 1;
}
