#include "foundation/string_buffer.h"

#include <cstdio>
#include <cstring>

#include "foundation/log.h"

string_buffer::string_buffer(const string_buffer& other) {
    *this = other;
}

string_buffer& string_buffer::operator=(const string_buffer& other) {
    if (this != &other) {
        memcpy(text_, other.text_, static_cast<size_t>(other.length_) + 1);
        length_ = other.length_;
        overflowed_ = other.overflowed_;
    }
    return *this;
}

string_buffer::~string_buffer() {
    if (overflowed_) {
        // A short, printable sample only: the full text may be huge and may hold control bytes.
        char report[160] = "String Buffer overflow, first few chars were ->";
        size_t at = strlen(report);
        for (int i = 0; i < length_ && i < 100; i++) {
            unsigned char c = static_cast<unsigned char>(text_[i]);
            report[at++] = (c < 32 || c > 126) ? '.' : static_cast<char>(c);
        }
        report[at++] = '<';
        report[at++] = '-';
        report[at] = 0;
        library_code_notify(report, NOTIFY_SOFTFAIL, MODULE_CORE);
    }
    // A stale pointer to this text shows that the buffer is gone. The stores go through a volatile
    // pointer: to the optimiser, stores into an object whose life ends here are dead, and GCC drops
    // a plain memcpy at -O1 and above.
    static const char marker[] = "(dead)";
    volatile char* out = text_;
    for (size_t i = 0; i < sizeof marker; i++) out[i] = marker[i];
}

void string_buffer::append(const char* text) {
    if (text)
        append(text, strlen(text));
}

void string_buffer::append(const char* text, size_t n) {
    if (!text || n == 0)
        return;
    size_t room = static_cast<size_t>(capacity - length_);
    if (n > room) {
        n = room;
        overflowed_ = true;
    }
    memcpy(text_ + length_, text, n);
    length_ += static_cast<int>(n);
    text_[length_] = 0;
}

void string_buffer::append(char c) {
    if (length_ >= capacity) {
        overflowed_ = true;
        return;
    }
    text_[length_++] = c;
    text_[length_] = 0;
}

void string_buffer::append_int(long long value) {
    appendf("%lld", value);
}

void string_buffer::appendf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vappendf(fmt, args);
    va_end(args);
}

void string_buffer::vappendf(const char* fmt, va_list args) {
    if (!fmt)
        return;
    size_t room = static_cast<size_t>(capacity - length_) + 1;
    int wanted = vsnprintf(text_ + length_, room, fmt, args);
    if (wanted < 0) {
        text_[length_] = 0;
        return;
    }
    if (static_cast<size_t>(wanted) >= room) {
        overflowed_ = true;
        length_ = capacity;
    } else {
        length_ += wanted;
    }
    text_[length_] = 0;
}

void string_buffer::clear() {
    length_ = 0;
    text_[0] = 0;
    overflowed_ = false;
}

void string_buffer::truncate(int len) {
    if (len < 0)
        len = 0;
    if (len < length_) {
        length_ = len;
        text_[length_] = 0;
    }
}
