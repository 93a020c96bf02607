// Automatic session logs: what a scrollback shows while a character plays, appended to
// "<folder>/<yyyy-mm-dd>.txt" (or ".html", colours kept) as it arrives, one file per day of the
// program's clock.
//
// The main loop hands over the text the store received since the last time, about once a second
// (collect: a copy of the new arena bytes under the store's lock, nothing more); a writer thread of
// this class turns them into text or HTML and appends and flushes them. So a slow or full disk never
// holds up the main loop: while the writer is behind, collected text waits in memory, up to
// max_pending bytes, after which text is counted and left out (and the gap is noted in the file).
// A file that cannot be opened or written ends the session's logging: the failure is kept for the
// player (take_failure, once) and nothing more is written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class velk_text_store;

class session_log {
  public:
    static constexpr size_t max_pending = 16u << 20;

    session_log() = default;
    ~session_log();  // writes what is collected, then ends the writer
    session_log(const session_log&) = delete;
    session_log& operator=(const session_log&) = delete;

    // A place in a store's text to log from: the end of its text at some moment, with the colour in
    // force there.
    struct origin {
        uint64_t generation = 0;
        uint64_t position = 0;
        uint32_t color = 0xffffff;
    };
    static origin end_of(const velk_text_store& store);

    // Starts logging what `store` receives from now on (or from `from`, when it is still of the
    // store's text) into `folder` (created when missing), under the heading of `character`. A
    // running session ends first.
    void start(const std::string& folder, const std::string& character, bool html,
               const velk_text_store& store, const origin* from = nullptr);
    // Writes what is collected and ends the session (the writer thread ends too).
    void stop();
    // The same without waiting: the writer ends once it has written what is collected; finished()
    // tells when, and the object may then go (its destructor would wait for the writer).
    void finish();
    bool finished();
    bool active() const { return active_; }
    bool html() const { return html_; }
    const std::string& folder() const { return folder_; }

    // Takes the text received since the last call (the caller holds the store's lock).
    void collect(const velk_text_store& store);
    // Waits until the writer has written everything collected so far (tests, and the end).
    void wait_until_written();

    // The player's line about a failed log, once; empty when there is none (new).
    std::string take_failure();

    // "yyyy-mm-dd" of `seconds` in local time.
    static std::string date_of(int64_t seconds);

  private:
    struct chunk {
        int64_t seconds = 0;
        std::string date;
        std::string bytes;  // arena bytes: text with colour markers
        uint32_t color = 0xffffff;
        uint64_t dropped = 0;  // bytes left out before this chunk
        bool heading = false;  // a session heading goes first
    };

    void writer_loop();
    // Each gives the player's line on failure, empty on success.
    std::string write_chunk(const chunk& piece);
    std::string open_for(const std::string& date);
    std::string put(const std::string& text);
    void close_file();

    // Main thread.
    bool active_ = false;
    bool html_ = false;
    std::string folder_;
    std::string character_;
    uint64_t generation_ = 0;
    uint64_t position_ = 0;
    uint32_t color_ = 0xffffff;
    uint64_t dropped_ = 0;
    bool heading_pending_ = false;

    // Shared with the writer, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<chunk> queue_;
    size_t pending_bytes_ = 0;
    bool busy_ = false;
    bool ending_ = false;
    bool writer_done_ = false;
    bool failed_ = false;
    std::string failure_;
    bool failure_taken_ = false;

    // Writer thread.
    std::thread writer_;
    FILE* file_ = nullptr;
    std::string file_date_;
    std::string file_path_;
};
