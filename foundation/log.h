#pragma once
// The debug log: level-gated trace writes, the framework's notify entry and timestamped lines, all
// written synchronously into one process-wide sink (a log file, or standard output).

#include <atomic>
#include <cstdarg>
#include <cstdint>

// Debug level, 0 to 3 by convention (default 1). Trace callers gate their own lines on it.
extern int log_level;

// Severity flags of library_code_notify (combinable).
constexpr int NOTIFY_HARDFAIL = 0x1;
constexpr int NOTIFY_SOFTFAIL = 0x2;
constexpr int NOTIFY_SANITY = 0x4;
constexpr int NOTIFY_PERF = 0x8;
constexpr int NOTIFY_FERR = 0x10;
constexpr int NOTIFY_FWARN = 0x20;
constexpr int NOTIFY_PERR = 0x40;
constexpr int NOTIFY_PWARN = 0x80;
constexpr int NOTIFY_INFO = 0x100;
constexpr int NOTIFY_DEBUG = 0x200;

// Module codes of library_code_notify; the module name becomes the printed prefix.
constexpr int MODULE_CORE = 100;
constexpr int MODULE_SOCKET = 101;
constexpr int MODULE_HTTP = 102;
constexpr int MODULE_JSON_PARSE = 103;
constexpr int MODULE_SSL = 104;
constexpr int MODULE_XML = 105;
constexpr int MODULE_THREADS = 106;
constexpr int MODULE_OGGDEC = 107;
constexpr int MODULE_BULK_ALLOCATE = 108;
constexpr int MODULE_SIGSAFE_LOGFILE = 109;
constexpr int MODULE_HTTP_DOWNLOAD = 110;
constexpr int MODULE_UPDATER = 111;
constexpr int MODULE_HTTP_VERIFY_LIST = 112;
constexpr int MODULE_THREADED_SOCKET = 113;
constexpr int MODULE_RPC_BASIC_FRAMER = 200;
constexpr int MODULE_RPC_PROTO_FRAMER = 201;
constexpr int MODULE_RPC_CHANNEL_BASE = 202;
constexpr int MODULE_RPC_AUTH_CHANNEL = 203;
constexpr int MODULE_RPC_CHANNEL_INTERFACE = 204;
constexpr int MODULE_SERVER_MAIN = 300;
constexpr int MODULE_SERVER_SOCKET = 301;
constexpr int MODULE_SERVER_RPC_SOCKET = 306;
constexpr int MODULE_SERVER_RPC_CHANNEL = 307;
constexpr int MODULE_CLIENT_LOGGER = 800;
constexpr int MODULE_CLIENT_CONFIGDIR = 801;
constexpr int MODULE_CLIENT_AUDIO_PLAYOUT = 802;
constexpr int MODULE_CLIENT_OPENGL = 803;
constexpr int MODULE_RSALIB = 900;
constexpr int MODULE_UNIVERSE_BASE = 1000;

// The notify entry of all library code: prints "<module><flag suffixes> <text>\n" when the flags and
// log_level allow it. Returns the sink's write result (1 written, 0 not), which callers may ignore.
int library_code_notify(const char* text, int flags, int module);

// The module name printed for a module code ("velk_unknown" for codes the table lacks).
const char* library_code_module_name(int module);

// Tests only: clears the reentry lock of library_code_notify.
void library_code_notify_reset_for_tests();

// Trace write: printf-style into a 10240-byte buffer (cut at 10239 characters), then one raw write.
// No prefix, no timestamp, no newline added; callers gate it on log_level themselves.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_vprintf(const char* fmt, va_list args);

// Raw write of a text; a null text writes "(null)". Returns the sink's write result.
int log_write(const char* text);

// "YYYYMMDDhhmmss: text\n" in local time of get_time_seconds(), as separate writes.
void log_timestamped(const char* text);

// The process-wide log sink. Every write is a single OS write call; a recursion limiter and a
// once-only failure report keep it from feeding on itself.
class velk_signal_safe_logfile {
  public:
    velk_signal_safe_logfile();
    ~velk_signal_safe_logfile();
    velk_signal_safe_logfile(const velk_signal_safe_logfile&) = delete;
    velk_signal_safe_logfile& operator=(const velk_signal_safe_logfile&) = delete;

    // A run's log stops at this size with one closing line: a fault that logs in a loop must not
    // fill the disk, and a player attaches this file to bug reports.
    static constexpr uint64_t default_size_limit = 32ull << 20;

    // Opens a log file (null: standard output), closing and redirecting from the current one.
    // Writing goes to the end of an existing file.
    bool open(const char* name);
    // The start of a run: an existing `name` becomes `previous_name` (replacing it), and the log
    // starts empty.
    bool open_fresh(const char* name, const char* previous_name);
    void set_size_limit(uint64_t bytes) { size_limit_ = bytes; }
    // Logs to standard error itself, sharing its open file (never closed here): for terminal tools
    // whose standard output carries other text.
    bool open_stderr();
    // Writes "Closing logfile." and closes; false when nothing was open.
    bool close();
    // One OS write of the whole text; 1 on success, 0 when it was dropped or failed.
    int write(const char* text);

    // The current file name, or null when none.
    const char* file_name() const;
    // The file name of the last open, kept also when that open failed (empty for standard output).
    const char* requested_name() const { return requested_name_; }
    bool is_open() const;
    bool is_stdout() const;

    // Tests only: forgets the current handle without writing anything, back to the initial state.
    void reset_for_tests();

  private:
    bool open_named(const char* name, bool fresh);
    bool open_handle(const char* name, bool fresh);
    bool over_size_limit(size_t size);
    bool open_stdout();
    void close_handle();
    bool write_direct(const char* text);

    // Written from several threads without a lock, so the shared fields are atomic.
    std::atomic<int> handle_{-1};
    std::atomic<bool> is_stdout_{false};
    std::atomic<bool> is_stderr_{false};
    std::atomic<int> nesting_{0};
    std::atomic<bool> write_failed_{false};
    bool announce_ = true;
    std::atomic<bool> null_name_reported_{false};
    std::atomic<uint64_t> file_bytes_{0};
    std::atomic<uint64_t> size_limit_{default_size_limit};
    char file_name_[6000] = {};
    char requested_name_[6000] = {};
};

velk_signal_safe_logfile& velk_log_sink();
