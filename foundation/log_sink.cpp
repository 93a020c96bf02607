/*
 * Implements the process-wide log sink. velk_log_sink hands out one heap instance, and the open
 * functions switch its OS handle between a named file, standard output and standard error. write
 * first offers the text to an active log_capture, opens standard output on its own when no handle
 * is set, applies the byte limit to files, and counts nesting, so a write that comes back through
 * library_code_notify is stopped at depth 25. The handle and flags are atomics; the name buffers
 * are plain arrays.
 */
#include <cstring>

#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "foundation/string_buffer.h"
#include "platform/fs.h"
#include "platform/stdout.h"

namespace {

// The 25th nested write raises one SOFTFAIL notify, and deeper writes return 0 without writing.
constexpr int recursion_report_depth = 25;

// Copies at most size-1 bytes and adds the terminator; a null name gives an empty string. A
// 7000-byte name in a 6000-byte field keeps its first 5999 bytes.
void copy_name(char* out, size_t size, const char* name) {
    size_t n = name ? strlen(name) : 0;
    if (n >= size)
        n = size - 1;
    if (n)
        memcpy(out, name, n);
    out[n] = 0;
}

}  // namespace

velk_signal_safe_logfile::velk_signal_safe_logfile() = default;

velk_signal_safe_logfile::~velk_signal_safe_logfile() {
    close_handle();
}

velk_signal_safe_logfile& velk_log_sink() {
    // Never destroyed: code running during static destruction may still log.
    static velk_signal_safe_logfile* sink = new velk_signal_safe_logfile();
    return *sink;
}

bool velk_signal_safe_logfile::open_handle(const char* name, bool fresh) {
    if (!name) {
        if (!null_name_reported_.exchange(true))
            library_code_notify("Error in velk_signal_safe_logfile::open(), NULL filename.", NOTIFY_SANITY,
                                MODULE_SIGSAFE_LOGFILE);
        return false;
    }
    int handle = platform_open_log(name, fresh);
    if (handle < 0)
        return false;
    // The byte count starts again at each open, even when appending to an existing file, so the
    // limit counts only what this sink writes.
    is_stdout_ = false;
    file_bytes_ = 0;
    handle_ = handle;
    return true;
}

bool velk_signal_safe_logfile::open_stdout() {
    int handle = platform_stdout_handle();
    if (handle < 0)
        return false;
    is_stdout_ = true;
    handle_ = handle;
    return true;
}

void velk_signal_safe_logfile::close_handle() {
    // The handle is taken out before it is closed. Standard output and standard error are left
    // open.
    int handle = handle_.exchange(-1);
    if (handle >= 0 && !is_stdout_ && !is_stderr_)
        platform_close(handle);
    is_stdout_ = false;
    is_stderr_ = false;
}

bool velk_signal_safe_logfile::write_direct(const char* text) {
    return platform_write(handle_, text, strlen(text));
}

bool velk_signal_safe_logfile::open(const char* name) {
    return open_named(name, false);
}

bool velk_signal_safe_logfile::open_fresh(const char* name, const char* previous_name) {
    platform_file_stat info;
    // The rename happens only when both names are given and the current log is a regular file. A
    // failed rename is ignored and the open still goes ahead.
    if (name && previous_name && platform_stat(name, &info) && info.is_file)
        platform_rename_replace(name, previous_name);
    return open_named(name, true);
}

bool velk_signal_safe_logfile::open_named(const char* requested, bool fresh) {
    // A copy: the caller may pass file_name() or requested_name(), which change below.
    string_buffer wanted(requested);
    const char* name = requested ? wanted.c_str() : nullptr;
    bool was_open = handle_ >= 0;
    bool was_stdout = is_stdout_;
    string_buffer old_name(file_name_);
    // When announce_ is set, the closing note is written into the old log before it is closed, and
    // it names the new target.
    if (was_open) {
        if (announce_) {
            string_buffer note("(warning - opening new logfile '");
            note.append(name ? name : "stdout");
            note.append("', automatically closing this one)\n");
            write(note.c_str());
        }
        close_handle();
    }
    file_name_[0] = 0;
    copy_name(requested_name_, sizeof requested_name_, name);
    // On failure the sink stays closed, file_name() is null and requested_name() holds the name
    // that was tried. The next write then opens standard output on its own.
    bool opened = name ? open_handle(name, fresh) : open_stdout();
    if (!opened)
        return false;
    // The redirect note is the first line of the new log, written before file_name_ is set and
    // before the Opening logfile stamp.
    if (was_open && announce_) {
        if (was_stdout) {
            write("(warning - output redirected from previously opened stdout)\n");
        } else {
            string_buffer note("(warning - output redirected from previous logfile '");
            note.append(old_name.c_str());
            note.append("')\n");
            write(note.c_str());
        }
    }
    copy_name(file_name_, sizeof file_name_, name);
    log_timestamped("Opening logfile.");
    return true;
}

bool velk_signal_safe_logfile::close() {
    if (handle_ < 0)
        return false;
    log_timestamped("Closing logfile.");
    close_handle();
    file_name_[0] = 0;
    return true;
}

int velk_signal_safe_logfile::write(const char* text) {
    if (!text)
        text = "(null)";
    size_t size = strlen(text);
    // An active capture takes the write before any handle or limit check, so under a capture
    // nothing reaches the OS.
    if (log_capture_take(text, size))
        return 1;
    // Writing before any open falls back to standard output, announced by one direct line that
    // skips the limit and nesting checks.
    if (handle_ < 0) {
        if (!open_stdout())
            return 0;
        if (announce_)
            write_direct("(warning - auto open of stdout for logging)\n");
    }
    // The size is reserved before writing, so a write that then fails still counts toward the
    // limit.
    if (over_size_limit(size))
        return 0;
    int depth = ++nesting_;
    if (depth == recursion_report_depth)
        library_code_notify("Error in velk_signal_safe_logfile::write(), recursion limiter triggered.",
                            NOTIFY_SOFTFAIL, MODULE_SIGSAFE_LOGFILE);
    if (depth > recursion_report_depth) {
        --nesting_;
        return 0;
    }
    int result = 1;
    if (platform_write(handle_, text, size)) {
        write_failed_ = false;
    } else {
        result = 0;
        // Only the first failure in a run of failures raises a notify; a later success re-arms the
        // report.
        if (!write_failed_.exchange(true))
            library_code_notify("Error in velk_signal_safe_logfile::write(), write failed.", NOTIFY_SOFTFAIL,
                                MODULE_SIGSAFE_LOGFILE);
    }
    --nesting_;
    return result;
}

bool velk_signal_safe_logfile::over_size_limit(size_t size) {
    if (is_stdout_ || is_stderr_)
        return false;
    uint64_t limit = size_limit_;
    // fetch_add reserves the bytes atomically. With a limit of 100 and 90 bytes written, a 20-byte
    // write sees before 90 and a total of 110, so it writes the closing note and is dropped. The
    // next write sees before 110 and is dropped silently.
    uint64_t before = file_bytes_.fetch_add(size);
    if (before + size <= limit)
        return false;
    // Only the write that crosses the limit says so; every later one is dropped quietly.
    if (before <= limit) {
        string_buffer note;
        note.appendf("(log size limit of %llu bytes reached, nothing more is written to this log)\n",
                     static_cast<unsigned long long>(limit));
        platform_write(handle_, note.c_str(), strlen(note.c_str()));
    }
    return true;
}

const char* velk_signal_safe_logfile::file_name() const {
    return file_name_[0] ? file_name_ : nullptr;
}

bool velk_signal_safe_logfile::is_open() const {
    return handle_ >= 0;
}

bool velk_signal_safe_logfile::is_stdout() const {
    return handle_ >= 0 && is_stdout_;
}

void velk_signal_safe_logfile::reset_for_tests() {
    close_handle();
    file_name_[0] = 0;
    requested_name_[0] = 0;
    nesting_ = 0;
    write_failed_ = false;
    null_name_reported_ = false;
    file_bytes_ = 0;
    size_limit_ = default_size_limit;
}

bool velk_signal_safe_logfile::open_stderr() {
    int handle = platform_stderr_handle();
    if (handle < 0)
        return false;
    close_handle();
    // sizeof includes the terminator, so file_name() returns stderr; requested_name_ keeps its old
    // value.
    memcpy(file_name_, "stderr", sizeof "stderr");
    is_stderr_ = true;
    file_bytes_ = 0;
    handle_ = handle;
    log_timestamped("Opening logfile.");
    return true;
}
