/*
 * Streams a downloaded, compressed file list straight into a manifest.
 * http_fetch_remote_manifest_data passes each body chunk through manifest_data_callback to feed,
 * which inflates it into the fixed piece_ buffer. take_output counts the inflated bytes and splits
 * them into lines, and end_line parses each finished line into the target manifest. finish must be
 * called after the download to check that the compressed stream reached its end and to parse a
 * last line that has no line end. Any refusal sets failed_ and empties the target; from then on
 * feed and finish return false.
 */
#include "updater/velk_manifest_stream.h"

#include <zlib.h>

#include "foundation/log.h"
#include "updater/velk_http_downloader.h"

namespace {

void notify_updater(const char* text, int flags) {
    library_code_notify(text, flags, MODULE_UPDATER);
}

}  // namespace

velk_manifest_stream::velk_manifest_stream(mzu_file_manifest* target)
    : target_(target), zs_(new z_stream_s()), piece_(new char[inflate_piece]) {
    // The target starts empty, so a refused or failed list never leaves old entries mixed with new
    // ones.
    target_->clear();
    // A window of 15 plus 32 lets zlib detect gzip or zlib framing from the header. If setup
    // fails, failed_ makes every later feed return false.
    if (inflateInit2(zs_, 15 + 32) != Z_OK) {
        failed_ = true;
    }
}

velk_manifest_stream::~velk_manifest_stream() {
    inflateEnd(zs_);
    delete zs_;
    delete[] piece_;
}

bool velk_manifest_stream::feed(const void* data, size_t length) {
    if (failed_) {
        return false;
    }
    zs_->next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs_->avail_in = static_cast<uInt>(length);
    // Keep inflating while input is left or the last piece came out full (more output may wait).
    bool piece_full = false;
    // stream_end_ stops inflation for good, so any bytes sent after the end of the compressed
    // stream are ignored rather than treated as an error.
    while ((zs_->avail_in > 0 || piece_full) && !stream_end_) {
        zs_->next_out = reinterpret_cast<Bytef*>(piece_);
        zs_->avail_out = inflate_piece;
        int result = inflate(zs_, Z_NO_FLUSH);
        // Z_BUF_ERROR here means this chunk is used up, or the last piece was exactly full with
        // nothing more pending. Neither case is an error, and the next feed resumes from the saved
        // stream state.
        if (result == Z_BUF_ERROR) {
            break;  // no progress possible until more input arrives
        }
        if (result != Z_OK && result != Z_STREAM_END) {
            notify_updater(
                "Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?",
                NOTIFY_SOFTFAIL);
            failed_ = true;
            target_->clear();
            return false;
        }
        stream_end_ = result == Z_STREAM_END;
        piece_full = zs_->avail_out == 0;
        // The byte count is the part of the 65536-byte piece that inflate filled. For example,
        // avail_out 1000 left means 64536 bytes are handed on.
        if (!take_output(piece_, inflate_piece - zs_->avail_out)) {
            return false;
        }
    }
    return true;
}

bool velk_manifest_stream::take_output(const char* data, size_t length) {
    // Bytes are counted before they are parsed, so a piece that crosses the 64 MiB mark is refused
    // as a whole.
    inflated_ += static_cast<int64_t>(length);
    if (inflated_ > max_inflated_bytes) {
        notify_updater(
            "Error in http_fetch_remote_manifest_data::download_data_callback(), file list inflates to "
            "more than 64 MiB, refused.",
            NOTIFY_SOFTFAIL);
        failed_ = true;
        target_->clear();
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == '\n') {
            if (!end_line()) {
                return false;
            }
        } else if (static_cast<int>(line_.size()) < max_line_length) {
            line_ += data[i];
        }
    }
    return true;
}

bool velk_manifest_stream::end_line() {
    mzu_manifest_entry entry;
    // Only LINE_ERROR refuses the list. LINE_ENTRY appends an entry, and any other result adds
    // nothing.
    int result = mzu_file_manifest::parse_line(line_.data(), line_.size(), "downloaded data", &entry);
    line_.clear();
    if (result == mzu_file_manifest::LINE_ERROR) {
        failed_ = true;
        target_->clear();
        return false;
    }
    if (result == mzu_file_manifest::LINE_ENTRY) {
        target_->append_entry(entry);
    }
    return true;
}

bool velk_manifest_stream::finish() {
    if (failed_) {
        return false;
    }
    if (!stream_end_) {
        notify_updater(
            "Error in http_fetch_remote_manifest_data::download_data_callback(), compressed file list "
            "ended early.",
            NOTIFY_SOFTFAIL);
        failed_ = true;
        target_->clear();
        return false;
    }
    // A last line without a trailing newline is still parsed. An empty remainder adds nothing.
    if (!line_.empty() && !end_line()) {
        return false;
    }
    return true;
}

namespace {

// Returning 0 makes the downloader stop, so a refused list ends the transfer instead of reading
// the rest of the body.
int manifest_data_callback(void* user, const char* data, int length) {
    return static_cast<velk_manifest_stream*>(user)->feed(data, static_cast<size_t>(length)) ? 1 : 0;
}

}  // namespace

int http_fetch_remote_manifest_data(const char* host, int port, const char* path,
                                    mzu_file_manifest* manifest) {
    velk_manifest_stream stream(manifest);
    velk_http_downloader downloader;
    // The manifest is already empty here, because the stream's constructor cleared it.
    if (!downloader.set_connection(host, port, false)) {
        return -1;
    }
    downloader.set_data_callback(manifest_data_callback, &stream);
    // The compressed list is never larger than what it may inflate to.
    downloader.set_max_body_bytes(velk_manifest_stream::max_inflated_bytes);
    // Both a failed transfer and an incomplete or refused stream empty the manifest and give -1. A
    // list with no entries gives 0.
    if (downloader.download(host, path) != 1 || !stream.finish()) {
        manifest->clear();
        return -1;
    }
    return manifest->count();
}
