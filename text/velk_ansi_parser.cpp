/*
 * Reads two text dialects for a velk_ansi_executor: ANSI with "ESC [ digits m" colour codes, and
 * tilde codes with one letter. Each byte is classed by a constexpr table per dialect. Text
 * collects in buffer_ and reaches the executor through flush(), or is handed over uncopied when a
 * run fills what the buffer would hold. Bytes of 128 and above are assembled into UTF-8 sequences
 * in utf8_, or become dots while the process-wide dots flag is on. state_ and the partial sequence
 * value_ outlive a call, so a code cut by the packet end finishes in the next one, and each
 * newline flushes and calls reapply_colors().
 */
#include "text/velk_ansi_parser.h"

#include <algorithm>
#include <cstring>

#include "foundation/log.h"
#include "foundation/test_resets.h"
#include "text/velk_byte_scan.h"
#include "widgets/core/utf8_text.h"

namespace {
// What the normal state does with a byte.
enum byte_class : unsigned char { keep, as_dot, drop, newline, escape };

// Bytes of 128 and above are non-ASCII. Tab and 28 up to last_kept are text, and everything else
// is dropped. Newline and the escape byte are then set over that. For ANSI, 27 escapes and 127 is
// dropped. For tilde, '~' (126) escapes and 27 is dropped.
struct class_table {
    byte_class of[256];
    constexpr class_table(unsigned char escape_byte, unsigned char last_kept) : of() {
        for (int c = 0; c < 256; ++c) {
            if (c >= 128)
                of[c] = as_dot;
            else if (c == '\t' || (c >= 28 && c <= last_kept))
                of[c] = keep;
            else
                of[c] = drop;
        }
        of['\n'] = newline;
        of[escape_byte] = escape;
    }
};
constexpr class_table ansi_classes(27, 126);
constexpr class_table tilde_classes('~', 125);

// Process-wide, and reset between tests by the registration below.
bool dots_for_non_ascii = false;

[[maybe_unused]] const bool dots_reset_registered = register_reset_for_tests(
    reset_layer::widgets, "velk_ansi_parser dots", [] { dots_for_non_ascii = false; });
}  // namespace

void velk_ansi_parser::set_non_ascii_as_dots(bool on) {
    dots_for_non_ascii = on;
}

bool velk_ansi_parser::non_ascii_as_dots() {
    return dots_for_non_ascii;
}

// Each byte of an unfinished sequence becomes one dot: two bytes of a three-byte sequence show as
// "..".
void velk_ansi_parser::abandon_sequence() {
    const int n = utf8_have_;
    utf8_have_ = 0;
    for (int i = 0; i < n; ++i) append('.');
}

void velk_ansi_parser::non_ascii_byte(unsigned char c) {
    if (dots_for_non_ascii) {
        append('.');
        return;
    }
    if (utf8_have_ == 0) {
        const int length = utf8::sequence_length(c);
        if (length == 0) {
            append('.');
            return;
        }
        utf8_[0] = c;
        utf8_have_ = 1;
        utf8_need_ = length;
        return;
    }
    // The second byte is checked against the first (utf8::second_byte_ok), and later bytes only as
    // continuation bytes.
    const bool fits = utf8_have_ == 1 ? utf8::second_byte_ok(utf8_[0], c) : utf8::is_continuation(c);
    if (!fits) {
        abandon_sequence();
        non_ascii_byte(c);  // it may begin a sequence of its own
        return;
    }
    utf8_[utf8_have_++] = c;
    if (utf8_have_ < utf8_need_)
        return;
    // The whole sequence goes into one buffer, so the store never sees half of it.
    if (buffer_size - used_ < size_t(utf8_need_))
        flush();
    memcpy(buffer_ + used_, utf8_, size_t(utf8_need_));
    used_ += size_t(utf8_need_);
    utf8_have_ = 0;
    // A full buffer is flushed at once, as the run path in parse_ansi() does.
    if (used_ == buffer_size)
        flush();
}

void velk_ansi_parser::parse_ansi(const char* data, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    while (p < end) {
        // Inside an escape sequence each byte goes to escape_byte() alone until the state returns
        // to normal.
        if (state_ != normal) {
            escape_byte(*p++);
            continue;
        }
        // A pending UTF-8 sequence takes further bytes of 128 and above. An ASCII byte ends it as
        // dots before the byte itself is read.
        if (utf8_have_ != 0) {
            if (*p >= 0x80) {
                non_ascii_byte(*p++);
                continue;
            }
            abandon_sequence();
        }
        // A run of plain text up to the buffer's room, with the newline that ends it.
        size_t room = buffer_size - used_;
        const unsigned char* limit = p + std::min(room, size_t(end - p));
        const unsigned char* q = velk_byte_scan::find_unprintable(p, limit);
        const unsigned char* printable_end = q;
        while (q < limit && ansi_classes.of[*q] == keep) ++q;
        bool newline = q < limit && *q == '\n';
        if (newline)
            ++q;
        size_t n = size_t(q - p);
        // The run would be flushed at once at a newline, a full buffer, the packet end or an
        // escape. The q == end test comes first, so *q is only read inside the packet.
        bool flush_after = newline || n == room || q == end || ansi_classes.of[*q] == escape;
        if (n > 0 && used_ == 0 && flush_after) {
            // The run is exactly what the buffer would hold when flushed: hand it over uncopied.
            if (q - p == printable_end - p + (newline ? 1 : 0)) {
                executor_.display_plain_text(reinterpret_cast<const char*>(p), n);
            } else {
                executor_.display_text(reinterpret_cast<const char*>(p), n);
            }
            p = q;
            if (newline)
                executor_.reapply_colors();
            continue;
        }
        memcpy(buffer_ + used_, p, n);
        used_ += n;
        p = q;
        if (newline) {
            flush();
            executor_.reapply_colors();
            continue;
        }
        if (used_ == buffer_size) {
            flush();
            continue;
        }
        if (p == end)
            break;
        if (*p == 27) {
            p = escape_sequence(p + 1, end);
            continue;
        }
        // Here c is a byte the run stopped at: a dropped control byte or a non-ASCII byte.
        normal_ansi_byte(*p++);
    }
    // Buffered text is shown at the end of every packet, while an open escape state carries over.
    flush();
}

// The usual "ESC [ digits m" is read here in one go; a sequence cut by the packet end leaves the
// state for escape_byte to finish with the next packet.
const unsigned char* velk_ansi_parser::escape_sequence(const unsigned char* p, const unsigned char* end) {
    // The flush comes before any colour change, so the text before the sequence keeps its old
    // colour.
    flush();
    state_ = after_esc;
    value_ = 0;
    if (p == end || *p != '[')
        return p;
    ++p;
    state_ = in_bracket;
    int value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value >= value_limit / 16 ? value_limit : value * 16 + (*p - '0');
        ++p;
    }
    value_ = value;
    // A packet that ends in the digits leaves in_bracket with value_ saved. escape_byte() then
    // goes on with the next packet's digits.
    if (p == end)
        return p;
    unsigned char c = *p++;
    if (c == 'm') {
        state_ = normal;
        executor_.process_ansi_m_code(value);
    } else {
        // The loop has taken every digit, so escape_byte() only resets to normal and logs the
        // byte, which is consumed.
        escape_byte(c);
    }
    return p;
}

void velk_ansi_parser::normal_ansi_byte(unsigned char c) {
    switch (ansi_classes.of[c]) {
        case keep:
            append(char(c));
            break;
        case as_dot:
            non_ascii_byte(c);
            break;
        case drop:
            break;
        case newline:
            append('\n');
            flush();
            executor_.reapply_colors();
            break;
        case escape:
            flush();
            state_ = after_esc;
            value_ = 0;
            break;
    }
}

void velk_ansi_parser::escape_byte(unsigned char c) {
    if (state_ == after_esc) {
        if (c == '[') {
            state_ = in_bracket;
            return;
        }
        // Any byte after ESC other than '[' ends the sequence and is consumed; only 'c' acts.
        state_ = normal;
        if (c == 'c') {
            executor_.reset_terminal();
            return;
        }
        if (log_level >= 2)
            log_printf("process_nonbracket_ansi_code() - got unhandled code %d.\n", int(c));
        return;
    }
    if (state_ == in_bracket) {
        if (c >= '0' && c <= '9') {
            // The digits are read as hexadecimal: "31" is 0x31, the character '1'.
            value_ = value_ >= value_limit / 16 ? value_limit : value_ * 16 + (c - '0');
            return;
        }
        state_ = normal;
        if (c == 'm') {
            executor_.process_ansi_m_code(value_);
            return;
        }
        if (log_level >= 2)
            log_printf("xdisplay_ansi_text() - ignoring unhandled ansi code %d.\n", int(c));
        return;
    }
    // Any other state, including after_tilde, drops the byte and returns to normal.
    state_ = normal;
}

void velk_ansi_parser::parse_tilde(const char* data, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    for (; p < end; ++p) {
        unsigned char c = *p;
        // An ASCII byte ends a pending UTF-8 sequence as dots, whichever state comes next.
        if (utf8_have_ != 0 && c < 0x80)
            abandon_sequence();
        if (state_ == normal) {
            normal_tilde_byte(c);
            continue;
        }
        state_ = normal;
        switch (c) {
            case 'B':
            case 'C':
            case 'F':
            case 'G':
            case 'H':
            case 'O':
            case 'P':
            case 'R':
            case 'W':
            case 'Y':
                executor_.tilde_code(char(c));
                break;
            // "~~" shows a single tilde.
            case '~':
                append('~');
                break;
            default:
                // Shown as text: the tilde, then the byte as the normal state treats it (so a
                // newline still ends the line and a control byte is still dropped).
                append('~');
                normal_tilde_byte(c);
                break;
        }
    }
    flush();
}

void velk_ansi_parser::normal_tilde_byte(unsigned char c) {
    switch (tilde_classes.of[c]) {
        case keep:
            append(char(c));
            break;
        case as_dot:
            non_ascii_byte(c);
            break;
        case drop:
            break;
        case newline:
            append('\n');
            flush();
            executor_.reapply_colors();
            break;
        case escape:
            // Flushing first keeps the text before the code in the colour it had.
            flush();
            state_ = after_tilde;
            break;
    }
}
