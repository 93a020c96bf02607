/*
 * Runs an automatic session log on two threads: collect, on the main thread, copies the store's
 * new arena bytes into chunks and queues them, and writer_loop, started by start, turns each chunk
 * into plain text or HTML and appends it to the day's file. The queue, its byte count and the
 * busy, ending, done and failure flags are shared under mutex_, with wake_ rousing the writer and
 * written_ rousing waiters. finish sets ending_ so the writer drains the queue and closes the
 * file; stop and the destructor also join it. A write failure closes the file and is kept for
 * take_failure, and no later chunk is written.
 */
#include "text/session_log.h"

#include <cerrno>
#include <cstring>

#include "foundation/clock.h"
#include "foundation/local_time.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "text/velk_text_store.h"

namespace {

std::string hex_color(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb & 0xffffff));
    return text;
}

// Joins the low six bits of the four bytes after a marker's zero byte, most significant first,
// into 24 bits; four bytes of 0x3f give 0xffffff.
uint32_t marker_color(const std::string& bytes, size_t at) {
    auto six = [&](size_t k) { return uint32_t(uint8_t(bytes[at + k]) & 63); };
    return (six(1) << 18) | (six(2) << 12) | (six(3) << 6) | six(4);
}

std::string time_text(int64_t seconds) {
    string_buffer text;
    append_time_text(text, seconds);
    return text.c_str();
}

}  // namespace

session_log::~session_log() {
    stop();
}

std::string session_log::date_of(int64_t seconds) {
    char text[32];
    local_date_text(seconds, text, sizeof text);
    return text;
}

session_log::origin session_log::end_of(const velk_text_store& store) {
    return origin{store.generation(), store.text_end(), store.color()};
}

void session_log::start(const std::string& folder, const std::string& character, bool html,
                        const velk_text_store& store, const origin* from) {
    stop();
    folder_ = folder;
    character_ = character;
    html_ = html;
    const origin now = end_of(store);
    // from is used only while the store keeps the same generation and from does not lie past the
    // current end; otherwise logging starts at the present end.
    const origin& begin =
        from != nullptr && from->generation == now.generation && from->position <= now.position ? *from : now;
    generation_ = begin.generation;
    position_ = begin.position;
    color_ = begin.color;
    dropped_ = 0;
    // The owed heading makes the first collect queue a chunk even when no new text has arrived.
    heading_pending_ = true;
    {
        // stop above has already joined any earlier writer, so these are reset before the new
        // thread can read them.
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = false;
        failure_.clear();
        failure_taken_ = false;
        ending_ = false;
        writer_done_ = false;
    }
    active_ = true;
    writer_ = std::thread(&session_log::writer_loop, this);
    if (log_level > 1)
        log_printf("session_log::start() - logging '%s' into '%s'\n", character.c_str(), folder.c_str());
}

void session_log::finish() {
    // Cleared first so collect queues nothing more while the writer drains.
    active_ = false;
    if (!writer_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
}

bool session_log::finished() {
    if (!writer_.joinable())
        return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_done_;
}

void session_log::stop() {
    if (!writer_.joinable()) {
        active_ = false;
        return;
    }
    finish();
    writer_.join();
    active_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    pending_bytes_ = 0;
}

void session_log::collect(const velk_text_store& store) {
    if (!active_)
        return;
    if (store.generation() != generation_) {
        // Cleared: the log goes on with what the scrollback shows from now on.
        generation_ = store.generation();
        position_ = 0;
        color_ = store.base_color();
    }
    const uint64_t end = store.text_end();
    // No new text and no heading owed: no chunk.
    if (end <= position_ && !heading_pending_)
        return;
    chunk piece;
    piece.seconds = int64_t(get_time_ms() / 1000);
    piece.date = date_of(piece.seconds);
    piece.color = color_;
    piece.heading = heading_pending_;
    piece.bytes.reserve(size_t(end - position_));
    // The arena is held in pages, so each page's part is copied in turn; were page_size 4096,
    // positions 4000 to 5000 copy 96 bytes of page 0, then 904 of page 1.
    for (uint64_t pos = position_; pos < end;) {
        const uint64_t page = pos / velk_text_store::page_size;
        const uint64_t page_end = std::min(end, (page + 1) * velk_text_store::page_size);
        const uint8_t* data = store.arena_page(size_t(page)) + (pos - page * velk_text_store::page_size);
        piece.bytes.append(reinterpret_cast<const char*>(data), size_t(page_end - pos));
        pos = page_end;
    }
    // The position advances even when the chunk is then dropped; those bytes count in dropped_
    // instead.
    position_ = end;
    color_ = store.color();
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed_) {
        active_ = false;
        return;
    }
    heading_pending_ = false;
    if (pending_bytes_ + piece.bytes.size() > max_pending) {
        // The writer is far behind (a stalled disk): the main loop does not wait for it.
        dropped_ += piece.bytes.size();
        return;
    }
    // The gap travels with the next chunk that fits, so write_chunk notes it ahead of that chunk's
    // text.
    piece.dropped = dropped_;
    dropped_ = 0;
    pending_bytes_ += piece.bytes.size();
    queue_.push_back(std::move(piece));
    lock.unlock();
    wake_.notify_one();
}

void session_log::wait_until_written() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Also returns once no writer thread is running.
    written_.wait(lock, [&] { return (queue_.empty() && !busy_) || !writer_.joinable(); });
}

std::string session_log::take_failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_ || failure_taken_)
        return std::string();
    failure_taken_ = true;
    // Taking the failure also ends collecting.
    active_ = false;
    return failure_;
}

void session_log::writer_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return ending_ || !queue_.empty(); });
        if (queue_.empty() && ending_)
            break;
        std::deque<chunk> batch;
        // Taking the whole queue lets the writer work without the lock while collect keeps
        // queueing.
        batch.swap(queue_);
        busy_ = true;
        // After a failure, chunks are still taken and counted off pending_bytes_ but not written.
        const bool give_up = failed_;
        lock.unlock();
        std::string failure;
        size_t bytes = 0;
        for (const chunk& piece : batch) {
            bytes += piece.bytes.size();
            if (!give_up && failure.empty())
                failure = write_chunk(piece);
        }
        if (!give_up && failure.empty() && file_ != nullptr && std::fflush(file_) != 0)
            failure =
                "Session log stopped: unable to write '" + file_path_ + "' (" + std::strerror(errno) + ").";
        if (!failure.empty())
            close_file();
        lock.lock();
        // The min keeps the count from wrapping below zero.
        pending_bytes_ -= std::min(pending_bytes_, bytes);
        busy_ = false;
        // Only the first failure is kept.
        if (!failure.empty() && !failed_) {
            failed_ = true;
            failure_ = failure;
            if (log_level >= 1)
                log_printf("Error in session_log::writer_loop() - %s\n", failure.c_str());
        }
        written_.notify_all();
    }
    lock.unlock();
    // The file is closed outside the lock so collect is not held up by the close.
    close_file();
    lock.lock();
    writer_done_ = true;
    written_.notify_all();
}

void session_log::close_file() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    file_date_.clear();
}

std::string session_log::put(const std::string& text) {
    if (text.empty())
        return std::string();
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        return "Session log stopped: unable to write '" + file_path_ + "' (" + std::strerror(errno) + ").";
    return std::string();
}

std::string session_log::open_for(const std::string& date) {
    // The same date reuses the open file; a new date closes it and opens the next day's file.
    if (file_ != nullptr && date == file_date_)
        return std::string();
    close_file();
    string_buffer error;
    if (!velk_recursive_mkdir((folder_ + "/").c_str(), 0700, &error))
        return "Session log stopped: unable to create the folder '" + folder_ + "'.";
    file_path_ = folder_ + "/" + date + (html_ ? ".html" : ".txt");
    file_ = std::fopen(file_path_.c_str(), "ab");
    if (file_ == nullptr)
        return "Session log stopped: unable to open '" + file_path_ + "' (" + std::strerror(errno) + ").";
    file_date_ = date;
    std::fseek(file_, 0, SEEK_END);
    // The file is opened for appending, so an empty one is new and gets the HTML heading just
    // once.
    if (html_ && std::ftell(file_) == 0) {
        return put("<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"><title>Quorvane session log " +
                   date + "</title></head>\n<body style=\"background:#000000;color:#c0c0c0\"><pre>");
    }
    return std::string();
}

std::string session_log::write_chunk(const chunk& piece) {
    std::string failure = open_for(piece.date);
    if (!failure.empty())
        return failure;
    std::string out;
    if (piece.heading) {
        std::string line = "--- " + character_ + ": session started " + time_text(piece.seconds) + " ---";
        out += html_ ? "\n<hr><b>" + line + "</b>\n" : "\n" + line + "\n";
    }
    if (piece.dropped > 0) {
        out += "\n[" + std::to_string(piece.dropped) +
               " bytes of text were not logged: the disk was too slow]\n";
    }
    uint32_t color = piece.color;
    bool span_open = false;
    auto open_span = [&] {
        if (html_) {
            out += "<span style=\"color:" + hex_color(color) + "\">";
            span_open = true;
        }
    };
    auto close_span = [&] {
        if (span_open)
            out += "</span>";
        span_open = false;
    };
    const std::string& bytes = piece.bytes;
    for (size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (c == '\0') {
            // The colour is read only when the whole marker fits; either way the marker's bytes
            // are skipped and the open span closes, so the next visible character opens a span in
            // the new colour.
            if (i + velk_text_store::marker_bytes <= bytes.size())
                color = marker_color(bytes, i);
            i += velk_text_store::marker_bytes;
            close_span();
            continue;
        }
        ++i;
        // Carriage returns are left out of both formats.
        if (c == '\r')
            continue;
        if (!html_) {
            out += c;
            continue;
        }
        // A newline opens no span, so spans open lazily at the first visible character after a
        // colour change.
        if (!span_open && c != '\n')
            open_span();
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    close_span();
    return put(out);
}
