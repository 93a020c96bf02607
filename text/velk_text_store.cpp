#include "text/velk_text_store.h"

#include <algorithm>
#include <cstring>

#include "text/velk_byte_scan.h"
#include "widgets/core/utf8_text.h"

namespace {
constexpr int64_t stop_sentinel = int64_t(1) << 40;

// Bytes add_text treats specially; everything else is copied as it is.
struct add_text_classes {
    bool special[256] = {};
    constexpr add_text_classes() {
        special[0] = special[uint8_t('\t')] = special[uint8_t('\n')] = special[uint8_t('\r')] = true;
    }
};
constexpr add_text_classes add_classes;
}  // namespace

velk_text_store::velk_text_store() {
    int widths[256] = {};
    set_char_widths(widths);
    relayout();
}

void velk_text_store::set_char_widths(const int* widths) {
    for (int c = 0; c < 256; ++c) {
        // Beyond ASCII the lead byte of a character stops the walk, which then asks char_width_at;
        // continuation bytes add nothing.
        widths_[c] = c < 0x80 ? std::max(0, widths[c]) : 0;
        stop_widths_[c] = c < 0xC0 ? widths_[c] : stop_sentinel;
    }
    cell_width_ = widths_[uint8_t('0')] > 0 ? widths_[uint8_t('0')] : widths_[uint8_t(' ')];
    stop_widths_[0] = stop_sentinel;
    stop_widths_[uint8_t('\n')] = stop_sentinel;
    uniform_width_ = widths_[32];
    for (int c = 33; c <= 126; ++c)
        if (widths_[c] != uniform_width_)
            uniform_width_ = 0;
}

int velk_text_store::char_width(const uint8_t* p, size_t n, int* length) const {
    const uint8_t c = p[0];
    if (c < 0x80) {
        *length = 1;
        return widths_[c];
    }
    const utf8::decoded d = utf8::decode(p, n);
    *length = d.length;
    if (!d.valid)
        return utf8::is_continuation(c) ? 0 : int(cell_width_);
    return utf8::cells(d.code_point) * int(cell_width_);
}

bool velk_text_store::sequence_incomplete(uint64_t offset) const {
    const int length = utf8::sequence_length(byte_at(offset));
    if (length == 0 || offset + uint64_t(length) <= end_)
        return false;
    // What has come so far must fit the sequence, or it is already known to be invalid.
    for (uint64_t at = offset + 1; at < end_; ++at) {
        const uint8_t c = byte_at(at);
        if (at == offset + 1 ? !utf8::second_byte_ok(byte_at(offset), c) : !utf8::is_continuation(c))
            return false;
    }
    return true;
}

int64_t velk_text_store::char_width_at(uint64_t offset) const {
    uint8_t bytes[4];
    size_t n = 0;
    for (; n < 4 && offset + n < end_; ++n) bytes[n] = byte_at(offset + n);
    int length = 0;
    return n > 0 ? char_width(bytes, n, &length) : 0;
}

uint32_t velk_text_store::marker_color_at(uint64_t offset) const {
    size_t in_page = size_t(offset & (page_size - 1));
    if (in_page + marker_bytes <= page_size) {
        const uint8_t* m = pages_[offset >> page_bits].get() + in_page;
        return (uint32_t(m[1] & 63) << 18) | (uint32_t(m[2] & 63) << 12) | (uint32_t(m[3] & 63) << 6) |
               uint32_t(m[4] & 63);
    }
    return (uint32_t(byte_at(offset + 1) & 63) << 18) | (uint32_t(byte_at(offset + 2) & 63) << 12) |
           (uint32_t(byte_at(offset + 3) & 63) << 6) | uint32_t(byte_at(offset + 4) & 63);
}

void velk_text_store::append_raw(const char* data, size_t n) {
    size_t in_page = size_t(end_ & (page_size - 1));
    if (in_page != 0 && n <= page_size - in_page) {
        velk_byte_scan::copy_bytes(pages_[end_ >> page_bits].get() + in_page, data, n);
        end_ += n;
        return;
    }
    while (n > 0) {
        size_t in = size_t(end_ & (page_size - 1));
        if (in == 0 && (end_ >> page_bits) >= pages_.size())
            pages_.emplace_back(new uint8_t[page_size]);
        size_t take = std::min(n, size_t(page_size - in));
        memcpy(pages_[end_ >> page_bits].get() + in, data, take);
        end_ += take;
        data += take;
        n -= take;
    }
}

void velk_text_store::append_byte(char c) {
    append_raw(&c, 1);
}

void velk_text_store::add_text(const char* text, size_t length) {
    append_text(text, length);
    layout_pending();
}

void velk_text_store::append_plain_text(const char* text, size_t length) {
    if (strip_leading_newlines_ || length == 0) {
        append_text(text, length);
        return;
    }
    ++adds_;
    bool ends_line = text[length - 1] == '\n';
    size_t take = std::min(length - (ends_line ? 1 : 0), size_t(staging_capacity));
    size_t total = take + (ends_line ? 1 : 0);
    const uint64_t start = end_;
    size_t in_page = size_t(end_ & (page_size - 1));
    if (in_page != 0 && total <= page_size - in_page) {
        uint8_t* to = pages_[end_ >> page_bits].get() + in_page;
        velk_byte_scan::copy_bytes(to, text, take);
        if (ends_line)
            to[take] = '\n';
        end_ += total;
    } else {
        append_raw(text, take);
        if (ends_line)
            append_byte('\n');
    }
    book_plain_text(start, take, ends_line);
}

// A run of bytes 32-126 (and its newline) in a fixed-pitch font that reaches the edge, laid out from
// where the layout stands (its start, a row not stuck): where it reaches the edge follows from the
// pitch, as scan_to_stop_uniform() finds it, so the row is broken there without walking the run. A
// row that cannot be broken goes back to the walk.
void velk_text_store::lay_out_wrapping_run(uint64_t start, size_t take, bool ends_line) {
    layout_state& L = layout_;
    const int64_t pitch = uniform_width_;
    const uint64_t text_end = start + take;
    uint64_t pos = start;
    while (pos < text_end && L.row_sum + int64_t(text_end - pos) * pitch >= wrap_width_) {
        const int64_t need = wrap_width_ - L.row_sum;
        const uint64_t at = pos + (need <= pitch ? 0 : uint64_t((need + pitch - 1) / pitch) - 1);
        L.row_sum += int64_t(at - pos + 1) * pitch;
        break_row(at);
        pos = L.pos = at + 1;
        if (L.stuck) {
            layout_pending();
            return;
        }
    }
    L.row_sum += int64_t(text_end - pos) * pitch;
    L.pos = text_end;
    if (ends_line) {
        rows_.back().attrs |= hard_break_bit;
        start_row(L.pos + 1, L.color);
        L.pos += 1;
    }
}

void velk_text_store::append_text(const char* text, size_t length) {
    ++adds_;
    const char* p = text;
    const char* end = text + length;
    uint64_t end_before = end_;
    if (strip_leading_newlines_) {
        while (p < end && *p == '\n') ++p;
        // Only text clears the flag, so newlines arriving one call at a time are all skipped.
        if (p == end)
            return;
        strip_leading_newlines_ = false;
    }
    size_t segment = 0;
    while (p < end) {
        const char* q = reinterpret_cast<const char*>(velk_byte_scan::find_control(
            reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(end)));
        while (q < end && !add_classes.special[uint8_t(*q)]) ++q;
        if (q > p) {
            size_t take = std::min(size_t(q - p), size_t(staging_capacity) - segment);
            if (take < size_t(q - p))
                take = utf8::whole_prefix(std::string_view(p, size_t(q - p)), take);
            append_raw(p, take);
            segment += take;
            // Tab stops count characters: the continuation bytes of UTF-8 are left out.
            column_ += int(take) - int(velk_byte_scan::count_continuations(
                                       reinterpret_cast<const unsigned char*>(p), take));
            p = q;
            if (p == end)
                break;
        }
        char c = *p++;
        if (c == 0)
            continue;
        if (c == '\t') {
            int spaces = 8 - column_ % 8;
            static const char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
            size_t take = std::min(size_t(spaces), size_t(staging_capacity) - segment);
            append_raw(blanks, take);
            segment += take;
            column_ += int(take);
            continue;
        }
        // A line end always stays, even when the segment was cut, so lines never run together.
        append_byte(c);
        segment = 0;
        ++logical_index_;
        column_ = 0;
    }
    text_bytes_ += end_ - end_before;
}

void velk_text_store::clear() {
    pages_.clear();
    end_ = 0;
    base_color_ = tail_color_;
    logical_index_ = 0;
    column_ = 0;
    strip_leading_newlines_ = true;
    ++generation_;
    relayout();
}

void velk_text_store::relayout() {
    head_ = unwrapped_head();
    rows_.clear();
    layout_ = layout_state();
    layout_.color = base_color_;
    start_row(0, base_color_);
    layout_pending();
}

void velk_text_store::start_row(uint64_t start, uint32_t color) {
    rows_.push_back(velk_text_row{start, color & 0xffffff});
    layout_.row_start = start;
    layout_.row_sum = 0;
    layout_.stuck = false;
    layout_.markers.clear();
}

// Adds widths from p until the sum reaches `limit` (a stop byte always does). Returns the index of
// that byte with *sum including it, or n with *sum the whole.
inline size_t velk_text_store::scan_to_stop(const uint8_t* p, size_t n, int64_t limit,
                                            int64_t* sum_io) const {
    int64_t sum = *sum_io;
    size_t j = 0;
    // Widths never go below zero, so eight bytes that together stay under the limit hold no stop
    // and no overflow. The eight that do are counted without branches: the running sum stays
    // under the limit up to the byte that reaches it and never again.
    while (n - j >= 8) {
        const uint8_t* b = p + j;
        int64_t eight = stop_widths_[b[0]] + stop_widths_[b[1]] + stop_widths_[b[2]] + stop_widths_[b[3]] +
                        stop_widths_[b[4]] + stop_widths_[b[5]] + stop_widths_[b[6]] + stop_widths_[b[7]];
        if (sum + eight < limit) {
            sum += eight;
            j += 8;
            continue;
        }
        int64_t running = sum, under_sum = sum;
        size_t under = 0;
        for (int i = 0; i < 8; ++i) {
            running += stop_widths_[b[i]];
            bool still_under = running < limit;
            under += size_t(still_under);
            under_sum = still_under ? running : under_sum;
        }
        j += under;
        *sum_io = under_sum + stop_widths_[p[j]];
        return j;
    }
    for (; j < n; ++j) {
        sum += stop_widths_[p[j]];
        if (sum >= limit)
            break;
    }
    *sum_io = sum;
    return j;
}

// scan_to_stop for a fixed-pitch font: a run of bytes 32 to 126 is found eight bytes at a time and
// its width is its length times the pitch, so only the other bytes (markers, line ends, the few kept
// control bytes) are looked up one by one.
inline size_t velk_text_store::scan_to_stop_uniform(const uint8_t* p, size_t n, int64_t limit,
                                                    int64_t* sum_io) const {
    const int64_t pitch = uniform_width_;
    int64_t sum = *sum_io;
    size_t j = 0;
    while (j < n) {
        const uint8_t* q = velk_byte_scan::find_unprintable(p + j, p + n);
        const size_t run = size_t(q - (p + j));
        if (run > 0) {
            const int64_t after = sum + int64_t(run) * pitch;
            if (after >= limit) {
                // The byte that reaches the limit: the first k with sum + (k + 1) * pitch >= limit.
                const int64_t need = limit - sum;
                const size_t k = need <= pitch ? 0 : size_t((need + pitch - 1) / pitch) - 1;
                *sum_io = sum + int64_t(k + 1) * pitch;
                return j + k;
            }
            sum = after;
            j += run;
            if (j == n)
                break;
        }
        sum += stop_widths_[p[j]];
        if (sum >= limit) {
            *sum_io = sum;
            return j;
        }
        ++j;
    }
    *sum_io = sum;
    return n;
}

void velk_text_store::lay_out_to(uint64_t bound) {
    layout_state& L = layout_;
    const int64_t limit = wrap_width_;
    while (L.pos < bound) {
        if (L.stuck) {
            uint8_t c = byte_at(L.pos);
            L.pos = (c == 0 || c == '\n') ? handle_stop(L.pos, c) : L.pos + 1;
            continue;
        }
        uint64_t page_end = ((L.pos >> page_bits) + 1) << page_bits;
        uint64_t stop = std::min(bound, page_end);
        const uint8_t* p = pages_[L.pos >> page_bits].get() + (L.pos & (page_size - 1));
        size_t n = size_t(stop - L.pos);
        int64_t sum = L.row_sum;
        const bool uniform = uniform_width_ > 0;
        size_t j = uniform ? scan_to_stop_uniform(p, n, limit, &sum) : scan_to_stop(p, n, limit, &sum);
        // Markers wholly in this page, the commonest stop by far, are read here without leaving it.
        while (j < n && p[j] == 0 && j + marker_bytes <= n) {
            sum = sum - stop_widths_[0] + widths_[0];
            const uint8_t* m = p + j;
            uint32_t rgb = (uint32_t(m[1] & 63) << 18) | (uint32_t(m[2] & 63) << 12) |
                           (uint32_t(m[3] & 63) << 6) | uint32_t(m[4] & 63);
            L.color = rgb;
            L.markers.push_back(row_marker{L.pos + j, rgb});
            j += marker_bytes;
            j += uniform ? scan_to_stop_uniform(p + j, n - j, limit, &sum) : scan_to_stop(p + j, n - j, limit, &sum);
        }
        if (j == n) {
            L.row_sum = sum;
            L.pos = stop;
            continue;
        }
        uint8_t c = p[j];
        L.row_sum = sum - stop_widths_[c] + widths_[c];
        const uint64_t at = L.pos + j;
        L.pos = handle_stop(at, c);
        if (L.pos == at)
            break;  // a character whose last bytes are still to come
    }
}

uint64_t velk_text_store::handle_stop(uint64_t offset, uint8_t c) {
    layout_state& L = layout_;
    if (c == 0) {
        if (offset + marker_bytes > end_)
            return end_;  // cannot happen: markers are written whole
        uint32_t rgb = marker_color_at(offset);
        L.color = rgb;
        L.markers.push_back(row_marker{offset, rgb});
        return offset + marker_bytes;
    }
    if (c == '\n') {
        rows_.back().attrs |= hard_break_bit;
        start_row(offset + 1, L.color);
        return offset + 1;
    }
    if (c >= 0xC0) {
        // A character beyond ASCII: its width, then wrapped like any other that reaches the edge.
        if (L.stuck)
            return offset + 1;
        if (sequence_incomplete(offset))
            return offset;
        L.row_sum += char_width_at(offset);
        if (L.row_sum >= wrap_width_)
            break_row(offset);
        return offset + 1;
    }
    if (!L.stuck)
        break_row(offset);
    return offset + 1;
}

bool velk_text_store::only_markers_between(uint64_t from, uint64_t to) const {
    uint64_t expected = from;
    for (const row_marker& m : layout_.markers) {
        if (m.offset < expected)
            continue;
        if (m.offset != expected)
            break;
        expected += marker_bytes;
    }
    return expected >= to;
}

uint32_t velk_text_store::color_before(uint64_t offset) const {
    uint32_t rgb = rows_.back().attrs & 0xffffff;
    for (const row_marker& m : layout_.markers) {
        if (m.offset >= offset)
            break;
        rgb = m.rgb;
    }
    return rgb;
}

int64_t velk_text_store::width_of(uint64_t from, uint64_t to_inclusive, uint64_t* first_overflow) const {
    int64_t sum = 0;
    *first_overflow = UINT64_MAX;
    for (uint64_t pos = from; pos <= to_inclusive;) {
        uint8_t c = byte_at(pos);
        if (c == 0) {
            pos += marker_bytes;
            continue;
        }
        sum += c >= 0xC0 ? char_width_at(pos) : widths_[c];
        if (sum >= wrap_width_ && *first_overflow == UINT64_MAX)
            *first_overflow = pos;
        ++pos;
    }
    return sum;
}

// Word wrap: break after the last blank before the character that reached the width, else just
// before that character; a row whose very first character overflows is never broken.
void velk_text_store::break_row(uint64_t last) {
    layout_state& L = layout_;
    uint64_t over = last;
    for (;;) {
        if (only_markers_between(L.row_start, over)) {
            L.stuck = true;
            return;
        }
        uint64_t cut = over;
        for (uint64_t j = over; j > L.row_start; --j) {
            uint8_t c = byte_at(j - 1);
            if (c == ' ' || c == '\t') {
                cut = j;
                break;
            }
        }
        uint32_t rgb = color_before(cut);
        // The markers from the cut on move to the new row (in place: no allocation per break).
        size_t before_cut = 0;
        while (before_cut < L.markers.size() && L.markers[before_cut].offset < cut) ++before_cut;
        L.markers.erase(L.markers.begin(), L.markers.begin() + std::ptrdiff_t(before_cut));
        rows_.push_back(velk_text_row{cut, rgb & 0xffffff});
        L.row_start = cut;
        L.stuck = false;
        uint64_t first_over = 0;
        L.row_sum = width_of(cut, last, &first_over);
        if (L.row_sum < wrap_width_)
            return;
        over = first_over;
    }
}

size_t velk_text_store::row_length(size_t row) const {
    size_t n = 0;
    for_each_run(row, [&](const char*, size_t len, uint32_t) { n += len; });
    return n;
}

std::string velk_text_store::row_text(size_t row) const {
    std::string text;
    for_each_run(row, [&](const char* p, size_t len, uint32_t) { text.append(p, len); });
    return text;
}

size_t velk_text_store::bytes_held() const {
    return pages_.size() * size_t(page_size) + pages_.capacity() * sizeof(void*) + rows_.bytes_held() +
           head_.old_rows.bytes_held() + layout_.markers.capacity() * sizeof(row_marker);
}

size_t velk_text_store::row_at_offset(uint64_t offset) const {
    if (offset < head_.end)
        return head_.estimate - 1;
    return head_.estimate + wrapped_row_at_offset(offset);
}

size_t velk_text_store::wrapped_row_at_offset(uint64_t offset) const {
    size_t lo = 0, hi = rows_.size();
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        if (rows_[mid].start <= offset)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Lazy relayout. The rows of the last layout (the head's older rows, then the wrapped ones) tell where
// lines start and the colour there, so any line start can be wrapped from without reading the text
// before it.
void velk_text_store::relayout_lazily(size_t rows_wanted, size_t eager_rows) {
    if (row_count() <= eager_rows || rows_wanted >= rows_.size() + head_.old_rows.size()) {
        relayout();
        return;
    }
    velk_paged_array<velk_text_row, 12> old = std::move(head_.old_rows);
    if (old.empty()) {
        old = std::move(rows_);
    } else {
        for (size_t i = 0; i < rows_.size(); ++i) old.push_back(rows_[i]);
    }
    head_ = unwrapped_head();
    head_.old_rows = std::move(old);
    const size_t old_count = head_.old_rows.size();
    const size_t first = line_start_at_or_before(old_count - rows_wanted);
    if (first == 0) {
        relayout();
        return;
    }
    const velk_text_row from = head_.old_rows[first];
    rows_.clear();
    layout_ = layout_state();
    layout_.color = from.attrs & 0xffffff;
    layout_.pos = from.start;
    start_row(from.start, layout_.color);
    layout_pending();
    head_.old_rows.truncate(first);
    head_.end = from.start;
    head_.rows_made = rows_.size();
    head_.old_rows_taken = old_count - first;
    head_.estimate = head_estimate(first);
    // A narrower width may have given fewer rows than wanted: wrap on until there are enough.
    while (rows_.size() < rows_wanted && head_.end > 0) wrap_head_piece(0);
}

int64_t velk_text_store::wrap_head_piece(uint64_t bytes) {
    if (head_.end == 0)
        return 0;
    const size_t old_count = head_.old_rows.size();
    // The first old row starting at or after end - bytes, moved back to the start of its line.
    const uint64_t target = head_.end > bytes ? head_.end - bytes : 0;
    size_t lo = 0, hi = old_count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (head_.old_rows[mid].start < target)
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t first = line_start_at_or_before(std::min(lo, old_count - 1));
    const velk_text_row from = head_.old_rows[first];
    velk_paged_array<velk_text_row, 12> piece;
    wrap_range(from.start, head_.end, from.attrs & 0xffffff, &piece);
    const size_t before = head_.estimate;
    rows_.prepend(piece, piece.size());
    head_.end = from.start;
    head_.rows_made += piece.size();
    head_.old_rows_taken += old_count - first;
    if (first == 0) {
        head_.old_rows.clear();
        head_.estimate = 0;
    } else {
        head_.old_rows.truncate(first);
        head_.estimate = head_estimate(first);
    }
    return int64_t(head_.estimate + piece.size()) - int64_t(before);
}

// Lays [from, to) out on its own into `out` (`to` starts a line, so the walk ends there with an empty
// row, which is left out). The layout of the newest text is put back as it was.
void velk_text_store::wrap_range(uint64_t from, uint64_t to, uint32_t color, velk_paged_array<velk_text_row, 12>* out) {
    layout_state newest = std::move(layout_);
    std::swap(rows_, *out);
    layout_ = layout_state();
    layout_.color = color;
    layout_.pos = from;
    start_row(from, color);
    lay_out_to(to);
    rows_.truncate(rows_.size() - 1);
    std::swap(rows_, *out);
    layout_ = std::move(newest);
}

size_t velk_text_store::head_estimate(size_t old_rows) const {
    if (old_rows == 0)
        return 0;
    const double ratio = head_.old_rows_taken > 0 ? double(head_.rows_made) / double(head_.old_rows_taken) : 1.0;
    return std::max<size_t>(1, size_t(double(old_rows) * ratio + 0.5));
}

size_t velk_text_store::line_start_at_or_before(size_t old_row) const {
    while (old_row > 0 && (head_.old_rows[old_row - 1].attrs & hard_break_bit) == 0) --old_row;
    return old_row;
}
