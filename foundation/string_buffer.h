#pragma once
// Fixed-capacity text buffer used for nearly every message the program builds. Appends stop
// silently at the capacity; the text is always terminated; a cut is reported on destruction.

#include <cstdarg>
#include <cstddef>

class string_buffer {
  public:
    static constexpr int capacity = 5999;

    string_buffer() = default;
    explicit string_buffer(const char* text) { append(text); }
    string_buffer(const string_buffer& other);
    string_buffer& operator=(const string_buffer& other);
    ~string_buffer();

    void append(const char* text);  // null appends nothing
    void append(const char* text, size_t n);
    void append(char c);
    void append_int(long long value);
    void appendf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vappendf(const char* fmt, va_list args);
    void clear();
    // Shortens the text to `len` characters (no effect when it is already shorter).
    void truncate(int len);

    const char* c_str() const { return text_; }
    int length() const { return length_; }
    bool empty() const { return length_ == 0; }
    // True when some appended text was cut at the capacity.
    bool overflowed() const { return overflowed_; }

  private:
    char text_[capacity + 1] = {};
    int length_ = 0;
    bool overflowed_ = false;
};
