// The ANSI display's one pass over ordinary game text: printable runs, line ends ("\n" or "\r\n")
// and "ESC [ value m" go from the packet straight into the store's arena and the line buffer, each run
// copied once while it is searched, the colour applied at once. It does what the parser and the
// executor calls would do, in the same order, so store, log, colours and hook lines come out the
// same; it stops where the text is anything else and the parser goes on from there.
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/velk_ansi_model.h"
#include "text/velk_byte_scan.h"

namespace {
// The parser hands text over in runs of at most its buffer: the runs here are cut the same way.
constexpr size_t run_limit = velk_ansi_parser::buffer_size;
// A block copy writes up to this many bytes past the run (into room not yet booked).
constexpr size_t overrun = 32;

// Copies the bytes from p to `to` and `line` until the first that is not printable (32-126),
// which is copied too, or `limit`; returns where it stopped.
inline const unsigned char* copy_printable(const unsigned char* p, const unsigned char* limit,
                                           unsigned char* to, char* line) {
    using namespace velk_byte_scan;
#ifdef __SSE2__
    // Thirty-two bytes a step: most runs between colour changes end in the first, so the loop's exit
    // is seldom mispredicted.
    const __m128i below = _mm_set1_epi8(32), above = _mm_set1_epi8(126);
    auto outside = [&](__m128i x) {
        // Signed: bytes of 128 and above are below 32 too.
        return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(x, below), _mm_cmpgt_epi8(x, above))));
    };
    while (limit - p >= 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 16), high);
        if (const unsigned mask = outside(low) | outside(high) << 16)
            return p + __builtin_ctz(mask);
        p += 32;
        to += 32;
        line += 32;
    }
#endif
    while (limit - p >= 8) {
        const uint64_t x = load8(p);
        store8(to, x);
        memcpy(line, &x, 8);
        if (const uint64_t mask = any_below(x, 32) | any_from_127(x))
            return p + (__builtin_ctzll(mask) >> 3);
        p += 8;
        to += 8;
        line += 8;
    }
    for (; p < limit; ++p, ++to, ++line) {
        const unsigned char c = *p;
        *to = c;
        *line = char(c);
        if (c < 32 || c > 126)
            break;
    }
    return p;
}
}  // namespace

template <bool ends_line>
[[gnu::always_inline]] inline void velk_ansi_model::book_written_run(velk_text_store& store, size_t length) {
    // add_to_control() and display_plain_text() without the copies.
    if (new_.flags != current_.flags || new_.rgb != current_.rgb)
        render_flush();
    render_list_.before_add();
    const uint64_t before = store.text_bytes();
    store.commit_plain_text(length, ends_line);
    render_list_.after_add(before);
    if constexpr (!ends_line) {
        line_length_ += length;
    } else {
        line_length_ += length - 1;
        end_line();
    }
}

[[gnu::always_inline]] inline bool velk_ansi_model::line_ended(const uint32_t* palette, bool hook) {
    if (hook) {
        process_color_state_change();
        return true;
    }
    if (flags_ != last_flags_ || code_ != last_code_)
        apply_color_state(palette, {flags_, code_});
    return false;
}

const unsigned char* velk_ansi_model::ingest_direct(const unsigned char* p, const unsigned char* end) {
    velk_text_store& store = control_.store_for_text_locked();
    const uint32_t* palette = velk_current_palette();
    const bool hook = static_cast<bool>(line_received);
    while (p < end) {
        const unsigned char* limit = p + std::min(run_limit, size_t(end - p));
        size_t room = 0;
        unsigned char* to = store.append_window(&room);
        // Near the end of a page or of the line buffer the run goes the general way.
        const bool direct =
            room >= run_limit + overrun && line_buffer_capacity - line_length_ >= run_limit + overrun;
        const unsigned char* q = direct ? copy_printable(p, limit, to, line_buffer_ + line_length_)
                                        : velk_byte_scan::find_unprintable(p, limit);
        const bool ends_line = q < limit && *q == '\n';
        if (q < limit && *q == '\r' && q + 1 < end && q[1] == '\n') {
            // A line end of "\r\n": the parser drops the "\r" and hands over the run and the
            // newline together, copied (or the newline alone when the run is empty).
            const size_t n = size_t(q - p);
            if (n == 0) {
                display_plain_text("\n", 1);
            } else {
                char line[run_limit + 1];
                memcpy(line, p, n);
                line[n] = '\n';
                display_text(line, n + 1);
            }
            p = q + 2;
            if (line_ended(palette, hook))
                return p;
            continue;
        }
        if (q < limit && !ends_line && *q != 27)
            return p;
        if (ends_line)
            ++q;
        if (q > p) {
            if (direct && ends_line)
                book_written_run<true>(store, size_t(q - p));
            else if (direct)
                book_written_run<false>(store, size_t(q - p));
            else
                display_plain_text(reinterpret_cast<const char*>(p), size_t(q - p));
            p = q;
            if (ends_line) {
                if (line_ended(palette, hook))
                    return p;
                continue;
            }
        }
        if (p == end)
            break;
        if (*p != 27)
            continue;  // a run cut at run_limit
        // "ESC [ m", "ESC [ d m" and "ESC [ d d m", the forms game text uses, are told apart without
        // a branch on their length; the others are read below.
        if (end - p >= 5) {
            const unsigned first = p[2] - unsigned('0'), second = p[3] - unsigned('0');
            const bool one_digit = (first < 10) & (p[3] == 'm');
            const bool two_digits = (first < 10) & (second < 10) & (p[4] == 'm');
            if ((p[1] == '[') & ((p[2] == 'm') | one_digit | two_digits)) {
                // Arithmetic on the flags: a choice between the three would be a guess per sequence.
                const int value = int(two_digits) * int(first * 16 + second) + int(one_digit) * int(first);
                p += 3 + int(one_digit) + 2 * int(two_digits);
                apply_color_state(palette, after_m_code(value));
                continue;
            }
        }
        // "ESC [ digits m", whole in this packet; the digits are read as the parser reads them.
        const unsigned char* r = p + 1;
        if (r == end || *r != '[')
            return p;
        int value = 0;
        for (++r; r < end && *r >= '0' && *r <= '9'; ++r)
            value = value >= velk_ansi_parser::value_limit / 16 ? velk_ansi_parser::value_limit
                                                                : value * 16 + (*r - '0');
        if (r == end || *r != 'm')
            return p;
        apply_color_state(palette, after_m_code(value));
        p = r + 1;
    }
    return p;
}
