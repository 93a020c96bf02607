// The scrollback's text: every byte received since creation or the last clear, with its colours, and
// the displayed rows it wraps into at the current width.
//
// Text lives in one paged byte arena. A colour change is written into the arena as a five-byte
// marker (a zero byte, then the colour in four bytes of six bits each, every one 0x80 or above), so a
// colour run costs five bytes and no allocation; text never holds a zero byte. Rows are start offsets
// into the arena with the colour in force at their start. Relayout walks the arena again, so the
// arena is also the logical text store.
//
// A long scrollback is laid out again lazily: the newest lines at once, the text above them (the
// head) later, piece by piece from its end backwards. Until then the head is counted as an estimate
// of its rows, so row numbers and the row count stay close to those of a complete layout; each piece
// wrapped corrects them by the piece's error, which the caller applies to the rows it keeps.
//
// Not thread-safe by itself: velk_textctrl_model takes its mutex around every call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "text/velk_paged_array.h"

#pragma pack(push, 4)
struct velk_text_row {
    uint64_t start = 0;  // arena offset of the row's first byte
    uint32_t attrs = 0;  // colour at the start (0xRRGGBB) | hard_break_bit
};
#pragma pack(pop)

class velk_text_store {
  public:
    static constexpr int page_bits = 16;  // 64 KB pages: small displays stay small
    static constexpr uint64_t page_size = uint64_t(1) << page_bits;
    static constexpr uint32_t hard_break_bit = 1u << 24;
    static constexpr int staging_capacity = 5999;  // bytes kept per segment of one add_text call
    static constexpr int marker_bytes = 5;

    velk_text_store();

    // Advance widths of the byte values (those of 0-127 count; text of 128 and above is UTF-8, each
    // character utf8::cells() cells of the width of "0"), and the width at which rows wrap. Call
    // relayout() after.
    void set_char_widths(const int* widths);
    // The advance width of the character at p (n > 0 bytes readable) and its length in bytes. A byte
    // that starts no valid sequence is one character: one cell, or none for a continuation byte.
    int char_width(const uint8_t* p, size_t n, int* length) const;
    int cell_width() const { return int(cell_width_); }
    const int* char_widths() const { return widths_; }
    void set_wrap_width(int width) { wrap_width_ = width; }
    int wrap_width() const { return wrap_width_; }

    // Colour (0xRRGGBB) for text added next. Inline: game text changes colour every few words.
    void set_color(uint32_t rgb) {
        rgb &= 0xffffff;
        if (rgb == tail_color_)
            return;
        tail_color_ = rgb;
        const uint64_t at = end_;
        const size_t in_page = size_t(end_ & (page_size - 1));
        // The colour's four bytes as one word in memory order (built in a register: bytes stored one
        // by one and read back as a word would stall the read).
        const uint32_t first = 0x80 | ((rgb >> 18) & 63), second = 0x80 | ((rgb >> 12) & 63),
                       third = 0x80 | ((rgb >> 6) & 63), fourth = 0x80 | (rgb & 63);
        const uint32_t colour = std::endian::native == std::endian::little
                                    ? first | second << 8 | third << 16 | fourth << 24
                                    : first << 24 | second << 16 | third << 8 | fourth;
        if (in_page != 0 && in_page + marker_bytes <= page_size) {
            uint8_t* to = pages_[end_ >> page_bits].get() + in_page;
            to[0] = 0;
            memcpy(to + 1, &colour, 4);
            end_ += marker_bytes;
        } else {
            uint8_t marker[marker_bytes] = {0};
            memcpy(marker + 1, &colour, 4);
            append_raw(reinterpret_cast<const char*>(marker), marker_bytes);
        }
        if (layout_.pos == at && !layout_.stuck) {
            // Laid out as it is written, as the walk over the arena would do it.
            layout_.row_sum += widths_[0];
            layout_.color = rgb;
            layout_.markers.push_back(row_marker{at, rgb});
            layout_.pos = end_;
        }
    }
    uint32_t color() const { return tail_color_; }

    // Appends bytes as the scrollback receives them (leading-newline strip, tab stops, segments of at
    // most staging_capacity bytes) and wraps them into rows. Zero bytes end nothing and are dropped.
    void add_text(const char* text, size_t length);
    // The same without wrapping yet: a caller adding many short runs at once wraps them together
    // with lay_out_pending() before anything reads the rows.
    void append_text(const char* text, size_t length);
    // append_text for text of bytes 32-126 only, except that the last may be a newline: nothing
    // in it needs looking at.
    void append_plain_text(const char* text, size_t length);
    void lay_out_pending() { layout_pending(); }
    // For a writer that puts plain text straight into the arena (the ANSI display's path for
    // ordinary game text): the free bytes of the current page after the text, none at a page
    // boundary (the next page is made by the appends above). Bytes written there are text only
    // once commit_plain_text() books them.
    uint8_t* append_window(size_t* room) {
        const size_t in_page = size_t(end_ & (page_size - 1));
        *room = in_page == 0 ? 0 : size_t(page_size) - in_page;
        return in_page == 0 ? nullptr : pages_[end_ >> page_bits].get() + in_page;
    }
    // Books the first `length` bytes of the window (at most its room and staging_capacity, bytes
    // 32-126 except that the last, when `ends_line`, is a newline) exactly as append_plain_text()
    // would have added them. Not while strip_leading_newlines() holds.
    [[gnu::always_inline]] void commit_plain_text(size_t length, bool ends_line) {
        ++adds_;
        const uint64_t start = end_;
        end_ += length;
        book_plain_text(start, length - (ends_line ? 1 : 0), ends_line);
    }
    bool layout_behind() const { return layout_.pos < end_; }

    // Empties everything; row 0 exists again. The text colour is kept.
    void clear();
    // Lays all text out again from the arena (after a width or font change).
    void relayout();
    // The same, lazily when the text has more than `eager_rows` rows: rows for at least
    // `rows_wanted` rows at the end now, the head above them left to wrap_head_piece().
    void relayout_lazily(size_t rows_wanted, size_t eager_rows);
    // Rows at the front that the head is counted as until it is wrapped (0: everything is wrapped),
    // and the arena offset where the wrapped rows begin.
    size_t unwrapped_rows() const { return head_.estimate; }
    uint64_t unwrapped_end() const { return head_.end; }
    // Wraps the last piece of the head, whole lines of about `bytes` (at least one line). Returns the
    // change of the index of every row that was wrapped before (the piece's rows and the new
    // estimate of the rest, less the old estimate).
    int64_t wrap_head_piece(uint64_t bytes);

    // Rows below unwrapped_rows() are placeholders: empty, no line end, the base colour.
    size_t row_count() const { return head_.estimate + rows_.size(); }
    size_t last_row() const { return row_count() - 1; }
    bool row_hard_break(size_t row) const { return row >= head_.estimate && (wrapped(row).attrs & hard_break_bit) != 0; }
    uint32_t row_start_color(size_t row) const {
        return row >= head_.estimate ? wrapped(row).attrs & 0xffffff : base_color_;
    }
    // Number of text bytes of a row (markers and its line end not counted).
    size_t row_length(size_t row) const;
    // The row's text bytes, markers removed, without its line end.
    std::string row_text(size_t row) const;
    // Calls f(const char* text, size_t length, uint32_t rgb) for each same-coloured run of the row.
    template <typename F>
    void for_each_run(size_t row, F&& f) const;

    // The logical line being appended to (preferred-size height uses it).
    size_t logical_index() const { return logical_index_; }
    bool strip_leading_newlines() const { return strip_leading_newlines_; }

    // Arena position after the last byte, and a count of clears (offsets of an older generation are void).
    uint64_t text_end() const { return end_; }
    uint64_t generation() const { return generation_; }
    // Calls of add_text so far, and text bytes stored so far (markers not counted).
    uint64_t add_count() const { return adds_; }
    uint64_t text_bytes() const { return text_bytes_; }
    // Calls f(const char* text, size_t length) for the text bytes in [from, to), markers skipped.
    // `from` must be a byte boundary (an offset text_end() returned).
    template <typename F>
    void for_each_text_span(uint64_t from, uint64_t to, F&& f) const;

    // Memory held for text and rows.
    size_t bytes_held() const;

    // The arena as it lies, for scans over the raw bytes (search, session logs): page i holds the
    // offsets from i * page_size on; text_end() bounds the last page.
    size_t arena_page_count() const { return pages_.size(); }
    const uint8_t* arena_page(size_t index) const { return pages_[index].get(); }
    uint8_t arena_byte(uint64_t offset) const { return byte_at(offset); }
    // The row holding arena offset `offset`: the last row that starts at or before it (the last
    // placeholder for an offset in the head).
    size_t row_at_offset(uint64_t offset) const;
    uint64_t row_start(size_t row) const { return row >= head_.estimate ? wrapped(row).start : 0; }
    // The colour in force at arena offset 0.
    uint32_t base_color() const { return base_color_; }

  private:
    struct row_marker {
        uint64_t offset;
        uint32_t rgb;
    };
    struct layout_state {
        uint64_t pos = 0;
        uint64_t row_start = 0;
        int64_t row_sum = 0;
        bool stuck = false;  // the row's first character already overflowed: it never breaks
        uint32_t color = 0xffffff;
        std::vector<row_marker> markers;  // markers inside the current row
    };
    // The text not yet wrapped at the current width: arena [0, end).
    struct unwrapped_head {
        // Its rows at an earlier width: where its lines start, and the colour in force there.
        velk_paged_array<velk_text_row, 12> old_rows;
        uint64_t end = 0;
        size_t estimate = 0;
        // Rows made from old rows so far in this relayout, for the estimate's ratio.
        uint64_t rows_made = 0, old_rows_taken = 0;
    };

    const velk_text_row& wrapped(size_t row) const { return rows_[row - head_.estimate]; }
    void lay_out_to(uint64_t bound);
    void wrap_range(uint64_t from, uint64_t to, uint32_t color, velk_paged_array<velk_text_row, 12>* out);
    size_t head_estimate(size_t old_rows) const;
    size_t line_start_at_or_before(size_t old_row) const;
    size_t wrapped_row_at_offset(uint64_t offset) const;

    // Where the last character of p[0, n) begins when it is cut by the end (n when none is).
    static size_t straddle_start(const uint8_t* p, size_t n) {
        for (size_t k = 1; k <= 3 && k <= n; ++k) {
            const uint8_t c = p[n - k];
            if (c < 0x80)
                return n;
            if (c >= 0xC0)
                return (c >= 0xF0 ? 4u : c >= 0xE0 ? 3u : 2u) > k ? n - k : n;
        }
        return n;
    }
    uint8_t byte_at(uint64_t offset) const { return pages_[offset >> page_bits][offset & (page_size - 1)]; }
    uint32_t marker_color_at(uint64_t offset) const;
    void append_raw(const char* data, size_t n);
    // What append_plain_text() does after the copy of `take` bytes from `start` (and the newline).
    [[gnu::always_inline]] void book_plain_text(uint64_t start, size_t take, bool ends_line) {
        const size_t total = take + (ends_line ? 1 : 0);
        column_ += int(take);
        if (ends_line) {
            ++logical_index_;
            column_ = 0;
        }
        text_bytes_ += total;
        // With a fixed-pitch font a run is laid out here and now, without walking it again: its
        // width is its length times the pitch, and a run that reaches the edge is broken where the
        // pitch says. So the layout keeps up and the runs after it are laid out as they are written.
        if (uniform_width_ == 0)
            return;
        layout_state& L = layout_;
        if (L.pos < start)
            lay_out_to(start);
        const int64_t after = L.row_sum + int64_t(take) * uniform_width_;
        if (L.pos != start || L.stuck) {
            layout_pending();
            return;
        }
        if (after >= wrap_width_) {
            lay_out_wrapping_run(start, take, ends_line);
            return;
        }
        L.row_sum = after;
        L.pos = start + take;
        if (ends_line) {
            rows_.back().attrs |= hard_break_bit;
            start_row(L.pos + 1, L.color);
            L.pos += 1;
        }
    }
    void lay_out_wrapping_run(uint64_t start, size_t take, bool ends_line);
    void append_byte(char c);
    void store_segment(const char* data, size_t n, bool ends_line);
    void layout_pending() { lay_out_to(end_); }
    size_t scan_to_stop(const uint8_t* p, size_t n, int64_t limit, int64_t* sum_io) const;
    size_t scan_to_stop_uniform(const uint8_t* p, size_t n, int64_t limit, int64_t* sum_io) const;
    uint64_t handle_stop(uint64_t offset, uint8_t c);
    void break_row(uint64_t overflow_at);
    bool only_markers_between(uint64_t from, uint64_t to) const;
    uint32_t color_before(uint64_t offset) const;
    int64_t width_of(uint64_t from, uint64_t to_inclusive, uint64_t* first_overflow) const;
    int64_t char_width_at(uint64_t offset) const;
    // The lead byte at `offset` begins a sequence whose remaining bytes have not arrived yet: the
    // layout waits there, so that the character's width is never taken from half of it.
    bool sequence_incomplete(uint64_t offset) const;
    void start_row(uint64_t start, uint32_t color);

    std::vector<std::unique_ptr<uint8_t[]>> pages_;
    uint64_t end_ = 0;
    uint32_t tail_color_ = 0xffffff;
    uint32_t base_color_ = 0xffffff;  // colour in force at arena offset 0
    velk_paged_array<velk_text_row, 12> rows_;
    layout_state layout_;
    unwrapped_head head_;
    int widths_[256] = {};
    int64_t stop_widths_[256] = {};  // widths_, with a sentinel on the bytes the layout stops at
    // The width of every byte from 32 to 126 when they are all the same (a fixed-pitch font), else 0.
    int64_t uniform_width_ = 0;
    int64_t cell_width_ = 0;  // of a character beyond ASCII, per cell
    int wrap_width_ = 0;
    size_t logical_index_ = 0;
    int column_ = 0;
    bool strip_leading_newlines_ = true;
    uint64_t generation_ = 0;
    uint64_t adds_ = 0;
    uint64_t text_bytes_ = 0;
};

template <typename F>
void velk_text_store::for_each_text_span(uint64_t from, uint64_t to, F&& f) const {
    if (to > end_)
        to = end_;
    uint64_t pos = from;
    while (pos < to) {
        uint64_t page_end = ((pos >> page_bits) + 1) << page_bits;
        uint64_t stop = to < page_end ? to : page_end;
        const uint8_t* base = pages_[pos >> page_bits].get();
        size_t in = pos & (page_size - 1);
        size_t n = size_t(stop - pos);
        const uint8_t* p = base + in;
        const uint8_t* zero = static_cast<const uint8_t*>(memchr(p, 0, n));
        if (!zero) {
            f(reinterpret_cast<const char*>(p), n);
            pos = stop;
            continue;
        }
        if (zero > p)
            f(reinterpret_cast<const char*>(p), size_t(zero - p));
        pos += uint64_t(zero - p) + marker_bytes;
    }
}

template <typename F>
void velk_text_store::for_each_run(size_t row, F&& f) const {
    if (row >= row_count() || row < head_.estimate)
        return;
    uint64_t from = wrapped(row).start;
    uint64_t to = row + 1 < row_count() ? wrapped(row + 1).start : layout_.pos;
    if (row_hard_break(row) && to > from)
        --to;  // the line end is not shown
    uint32_t rgb = row_start_color(row);
    uint64_t pos = from;
    while (pos < to) {
        uint64_t page_end = ((pos >> page_bits) + 1) << page_bits;
        uint64_t stop = to < page_end ? to : page_end;
        const uint8_t* p = pages_[pos >> page_bits].get() + (pos & (page_size - 1));
        size_t n = size_t(stop - pos);
        const uint8_t* zero = static_cast<const uint8_t*>(memchr(p, 0, n));
        if (!zero) {
            // A character that runs on into the next page is handed over whole, from a copy.
            size_t cut = stop < to ? straddle_start(p, n) : n;
            if (cut > 0)
                f(reinterpret_cast<const char*>(p), cut, rgb);
            if (cut == n) {
                pos = stop;
                continue;
            }
            const uint64_t lead_at = pos + cut;
            char whole[4];
            size_t k = 0;
            whole[k++] = char(byte_at(lead_at));
            for (uint64_t at = lead_at + 1; k < 4 && at < to && (byte_at(at) & 0xC0) == 0x80; ++at)
                whole[k++] = char(byte_at(at));
            f(static_cast<const char*>(whole), k, rgb);
            pos = lead_at + k;
            continue;
        }
        if (zero > p)
            f(reinterpret_cast<const char*>(p), size_t(zero - p), rgb);
        uint64_t at = pos + uint64_t(zero - p);
        rgb = marker_color_at(at);
        pos = at + marker_bytes;
    }
}
