#include "text/velk_ansi_parser.h"

#include "foundation/log.h"

namespace {
// What the normal state does with a byte.
enum byte_class : unsigned char { keep, as_dot, drop, newline, escape };

struct class_table {
    byte_class of[256];
    constexpr class_table(unsigned char escape_byte, unsigned char last_kept) : of() {
        for (int c = 0; c < 256; ++c) {
            if (c >= 128) of[c] = as_dot;
            else if (c == '\t' || (c >= 28 && c <= last_kept)) of[c] = keep;
            else of[c] = drop;
        }
        of['\n'] = newline;
        of[escape_byte] = escape;
    }
};
constexpr class_table ansi_classes(27, 126);
constexpr class_table tilde_classes('~', 125);
}  // namespace

void velk_ansi_parser::parse_ansi(const char* data, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    while (p < end) {
        if (state_ != normal) {
            escape_byte(*p++);
            continue;
        }
        // Plain text is copied in runs; only the bytes that need a decision leave the loop.
        while (p < end && ansi_classes.of[*p] == keep) {
            size_t room = buffer_size - used_;
            size_t n = 0;
            while (n < room && p + n < end && ansi_classes.of[p[n]] == keep) ++n;
            for (size_t i = 0; i < n; ++i) buffer_[used_ + i] = char(p[i]);
            used_ += n;
            p += n;
            if (used_ == buffer_size) flush();
        }
        if (p == end) break;
        normal_ansi_byte(*p++);
    }
    flush();
}

void velk_ansi_parser::normal_ansi_byte(unsigned char c) {
    switch (ansi_classes.of[c]) {
        case keep: append(char(c)); break;
        case as_dot: append('.'); break;
        case drop: break;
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
        state_ = normal;
        if (c == 'c') {
            executor_.reset_terminal();
            return;
        }
        if (log_level >= 2) log_printf("process_nonbracket_ansi_code() - got unhandled code %d.\n", int(c));
        return;
    }
    if (state_ == in_bracket) {
        if (c >= '0' && c <= '9') {
            // The digits are read as hexadecimal: "31" is 0x31, the character '1'.
            value_ = value_ >= value_limit ? value_limit : value_ * 16 + (c - '0');
            return;
        }
        state_ = normal;
        if (c == 'm') {
            executor_.process_ansi_m_code(value_);
            return;
        }
        if (log_level >= 2) log_printf("xdisplay_ansi_text() - ignoring unhandled ansi code %d.\n", int(c));
        return;
    }
    state_ = normal;
}

void velk_ansi_parser::parse_tilde(const char* data, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    for (; p < end; ++p) {
        unsigned char c = *p;
        if (state_ == normal) {
            normal_tilde_byte(c);
            continue;
        }
        state_ = normal;
        switch (c) {
            case 'B': case 'C': case 'F': case 'G': case 'H': case 'O': case 'P': case 'R': case 'W': case 'Y':
                executor_.tilde_code(char(c));
                break;
            case '~': append('~'); break;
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
        case keep: append(char(c)); break;
        case as_dot: append('.'); break;
        case drop: break;
        case newline:
            append('\n');
            flush();
            executor_.reapply_colors();
            break;
        case escape:
            flush();
            state_ = after_tilde;
            break;
    }
}
