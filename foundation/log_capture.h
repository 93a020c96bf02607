#pragma once
// Test helper: while a log_capture is alive, everything written to the debug log is collected in it
// instead of reaching the OS. Thread-safe; one capture at a time.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class log_capture {
  public:
    log_capture();
    ~log_capture();
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    // A copy of the text collected so far (a copy because worker threads may still be writing).
    std::string text() const;
    bool contains(std::string_view needle) const;
    // Number of non-overlapping occurrences of `needle`.
    int count(std::string_view needle) const;
    void clear();
    // Calls `hook` with each captured write, after it was collected (null to remove). Lets a test
    // act while the log is in the middle of a write, e.g. raise a notify during a notify.
    void set_on_write(std::function<void(const char* text)> hook);
};

// Used by the log sink: appends to the active capture and returns true, or returns false when
// no capture is active.
bool log_capture_take(const char* text, size_t size);
