/*
 * Downloads one resource over HTTP, optionally with TLS, either into a file or through a data
 * callback. run_download opens a fresh socket, has a velk_http_data_processor_oline compose the
 * GET, writes it out, then feeds socket reads to the processor until it reports the response
 * complete, fails, or no data arrives for stall_limit_ms_. The downloader is that processor's
 * client: on_message_received checks the final status and size limit and opens the file,
 * on_content_data writes or forwards each body slice and counts received_length_, and
 * on_message_complete closes the file. fail_read compares received_length_ with expected_length_
 * to decide whether a partly written file is kept.
 */
#include "updater/velk_http_downloader.h"

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "net/velk_dns_cache.h"
#include "net/velk_tcp_socket.h"
#include "platform/fs.h"

namespace {

constexpr int read_slice_ms = 100;  // short reads, so the stall check follows the clock closely

// Routes downloader messages to the log under the download module, as soft failures unless flags
// say otherwise.
void notify_download(const std::string& text, int flags = NOTIFY_SOFTFAIL) {
    library_code_notify(text.c_str(), flags, MODULE_HTTP_DOWNLOAD);
}

}  // namespace

// The file is closed before the socket is deleted.
velk_http_downloader::~velk_http_downloader() {
    close_output_file();
    delete socket_;
}

// Returns false only for a null host. A failed lookup is not reported here: address_known_ stays
// false and connect_socket retries it.
bool velk_http_downloader::set_connection(const char* host, int port, bool use_tls) {
    if (host == nullptr) {
        notify_download("Error in velk_http_downloader::set_connection(), NULL host name.", NOTIFY_SANITY);
        return false;
    }
    host_ = host;
    port_ = port;
    use_tls_ = use_tls;
    address_known_ = socket_helper_do_dns_lookup(host, &address_) == 0;
    return true;
}

// File mode and callback mode exclude each other: a file download is refused once a data callback
// is set. Returns 0 on any refusal, otherwise run_download's result.
int velk_http_downloader::download(const char* host, const char* path, const char* destination_file) {
    if (host == nullptr) {
        notify_download("Error in velk_http_downloader::download(), NULL host.", NOTIFY_SANITY);
        return 0;
    }
    if (path == nullptr) {
        notify_download("Error in velk_http_downloader::download(), NULL path.", NOTIFY_SANITY);
        return 0;
    }
    if (destination_file == nullptr) {
        notify_download("Error in velk_http_downloader::download(), NULL destination file name.",
                        NOTIFY_SANITY);
        return 0;
    }
    if (data_callback_ != nullptr) {
        notify_download(
            "Error in velk_http_downloader::download(), attempt to do file based download after setting "
            "data callback.",
            NOTIFY_SANITY);
        return 0;
    }
    destination_file_ = destination_file;
    return run_download(host, path);
}

// Clearing destination_file_ sends on_message_received down the callback branch, so no file is
// opened.
int velk_http_downloader::download(const char* host, const char* path) {
    if (host == nullptr || path == nullptr) {
        notify_download(host == nullptr ? "Error in velk_http_downloader::download(), NULL host."
                                        : "Error in velk_http_downloader::download(), NULL path.",
                        NOTIFY_SANITY);
        return 0;
    }
    if (data_callback_ == nullptr) {
        notify_download(
            "Error in velk_http_downloader::download(), NULL destination file name and NULL download "
            "data callback.",
            NOTIFY_SANITY);
        return 0;
    }
    destination_file_.clear();
    return run_download(host, path);
}

// Each call replaces the previous socket. A connect result of 1 counts as success; any other
// result, or an address still unknown, fails.
bool velk_http_downloader::connect_socket() {
    if (!address_known_) {
        address_known_ = socket_helper_do_dns_lookup(host_.c_str(), &address_) == 0;
    }
    delete socket_;
    socket_ = new velk_tcp_socket();
    if (use_tls_) {
        socket_->enable_ssl();
    } else {
        socket_->disable_ssl();
    }
    if (!address_known_ || socket_->start_nonblocking_connect(address_, port_, io_timeout_ms) != 1) {
        notify_download("Error in velk_http_downloader::download(), connect failed.", NOTIFY_PWARN);
        return false;
    }
    return true;
}

// Drains the processor's queue through buffer_, repeating writes until each block is fully sent; a
// write result of 0 or less aborts.
bool velk_http_downloader::send_request(velk_http_data_processor_oline& processor) {
    while (processor.has_output()) {
        int count = processor.take_output(buffer_, transfer_buffer_size);
        int written = 0;
        while (written < count) {
            int result = socket_->write(buffer_ + written, count - written, io_timeout_ms);
            if (result <= 0) {
                notify_download("Error in velk_http_downloader::download(), blocking write failed.");
                return false;
            }
            written += result;
        }
    }
    return true;
}

int velk_http_downloader::run_download(const char* host, const char* path) {
    expected_length_ = -1;
    received_length_ = 0;
    status_code_ = 0;
    file_created_ = false;
    // The connection goes to host_ when set_connection ran earlier, and to the host argument only
    // otherwise, while the Host header always names the argument.
    if (host_.empty()) {
        host_ = host;
    }
    if (!connect_socket()) {
        return 0;
    }
    velk_http_data_processor_oline processor(this);
    // The Host header names the port too when it is not the default one.
    std::string host_header = host;
    // Example: host "example.org" with port 8080 gives "example.org:8080"; a host already holding
    // ':' is left as is.
    if (port_ != 80 && host_header.find(':') == std::string::npos) {
        host_header += ":" + std::to_string(port_);
    }
    if (!processor.start_http_GET(host_header.c_str(), path)) {
        notify_download("Error in velk_http_downloader::download(), unable to start HTTP GET?");
        socket_->close();
        return 0;
    }
    if (!send_request(processor)) {
        socket_->close();
        return 0;
    }
    int result = read_response(processor);
    // The file and socket are closed whatever read_response returned.
    close_output_file();
    socket_->close();
    return result;
}

// Returns 1 when the processor reports the response complete or the peer's close completes a body
// of unknown length, and 0 on every failure.
int velk_http_downloader::read_response(velk_http_data_processor_oline& processor) {
    uint64_t last_progress = get_time_ms();
    for (;;) {
        int count = socket_->read(buffer_, transfer_buffer_size, read_slice_ms);
        // A count of 0 is treated as nothing arriving within the 100 ms slice; only real data
        // moves last_progress, so the stall limit counts from the last byte received.
        if (count == 0) {
            if (get_time_ms() - last_progress >= stall_limit_ms_) {
                string_buffer message;
                message.appendf("Error in velk_http_downloader::download(), no data for %d seconds.",
                                static_cast<int>(stall_limit_ms_ / 1000));
                notify_download(message.c_str());
                return fail_read(true);
            }
            continue;
        }
        if (count < 0) {
            if (socket_->get_read_error() == 0) {
                // The peer closed: fine only when that ends a body of unknown length.
                if (processor.connection_ended()) {
                    return 1;
                }
                notify_download(
                    "Error in velk_http_downloader::download(), connection closed before the response "
                    "was complete.");
                return fail_read(true);
            }
            // Other read errors go through fail_read with cut_short false, which can keep a file
            // whose byte count matches.
            return fail_read(false);
        }
        last_progress = get_time_ms();
        int state = processor.feed_input(buffer_, count);
        if (state < 0) {
            notify_download("Error in velk_http_downloader::download(), http data fetch failed.");
            return fail_read(true);
        }
        if (state == 0) {
            return 1;
        }
    }
}

// A failed read: a file whose byte count proves it incomplete is deleted (always, when cut_short).
int velk_http_downloader::fail_read(bool cut_short) {
    // Example: expected 500 and received 500 after a plain read error keeps the file; with no
    // Content-Length expected_length_ is -1, so complete is false and the file is deleted.
    bool complete = !cut_short && received_length_ == expected_length_;
    if (!cut_short) {
        if (destination_file_.empty()) {
            notify_download(
                complete
                    ? "Error in velk_http_downloader::download(), blocking read failed but all data received."
                    : "Error in velk_http_downloader::download(), blocking read failed, not all bytes read.");
        } else {
            notify_download(
                complete ? "Error in velk_http_downloader::download(), blocking read failed but file seems "
                           "ok.  Keeping file."
                         : "Error in velk_http_downloader::download(), blocking read failed, unknown file "
                           "state.  Deleting file.");
        }
    }
    close_output_file();
    if (!complete) {
        delete_output_file();
    }
    return 0;
}

void velk_http_downloader::close_output_file() {
    if (output_file_ != nullptr) {
        std::fclose(output_file_);
        output_file_ = nullptr;
    }
}

void velk_http_downloader::delete_output_file() {
    // file_created_ confines deletion to a file this download opened, so a non-200 response never
    // removes an existing file.
    if (file_created_ && !destination_file_.empty()) {
        platform_remove(destination_file_.c_str());
        file_created_ = false;
    }
}

// Runs for each response, interim ones included, so the counters restart each time; a 1xx returns
// before any file is opened.
int velk_http_downloader::on_message_received(const velk_http_data_processor_oline& message) {
    received_length_ = 0;
    expected_length_ = message.content_length();
    status_code_ = message.status_code();
    if (status_code_ >= 100 && status_code_ <= 199) {
        return 1;  // an interim response; the real one follows
    }
    // Only a declared length is checked here, and -1 passes; on_content_data enforces the limit on
    // actual bytes. A negative max_body_bytes_ disables the limit.
    if (max_body_bytes_ >= 0 && expected_length_ > max_body_bytes_) {
        string_buffer text;
        text.appendf(
            "Warning in velk_http_downloader::callback_message_received(), response of %lld bytes is longer "
            "than the %lld expected.",
            static_cast<long long>(expected_length_), static_cast<long long>(max_body_bytes_));
        notify_download(text.c_str());
        return 0;
    }
    if (destination_file_.empty()) {
        if (data_callback_ == nullptr) {
            notify_download(
                "Error in velk_http_downloader::callback_message_received(), NULL destination file name "
                "and NULL download data callback.",
                NOTIFY_SANITY);
            return 0;
        }
        if (status_code_ != 200) {
            notify_download(
                "Warning in velk_http_downloader::callback_message_received(), download failed in callback "
                "mode.");
            return 0;
        }
        return 1;
    }
    if (status_code_ != 200) {
        notify_download(
            "Warning in velk_http_downloader::callback_message_received(), download failed for file '" +
            destination_file_ + "'.  Aborting download.");
        return 0;
    }
    // "wb" truncates any existing file; file_created_ then allows fail_read to delete it.
    output_file_ = std::fopen(destination_file_.c_str(), "wb");
    if (output_file_ == nullptr) {
        notify_download(
            "Warning in velk_http_downloader::callback_message_received(), unable to open output file '" +
            destination_file_ + "'.  Aborting download.");
        return 0;
    }
    file_created_ = true;
    return 1;
}

int velk_http_downloader::on_content_data(const char* data, int length) {
    if (length <= 0) {
        return 1;
    }
    // The limit is checked before bytes are passed on, so the file or callback never gets more
    // than max_body_bytes_ in total.
    if (max_body_bytes_ >= 0 && received_length_ + length > max_body_bytes_) {
        string_buffer text;
        text.appendf(
            "Warning in velk_http_downloader::callback_content_data_received(), more than the %lld bytes "
            "expected.  Bailing.",
            static_cast<long long>(max_body_bytes_));
        notify_download(text.c_str());
        return 0;
    }
    // The progress callback first reports 0 on the first non-empty slice, then the running total
    // after each slice, always with the declared length, -1 if none.
    if (received_length_ == 0 && progress_callback_ != nullptr) {
        progress_callback_(progress_user_, 0, expected_length_);
    }
    // The callback receives data only in callback mode; with a destination file the data goes to
    // the file.
    if (data_callback_ != nullptr && destination_file_.empty()) {
        if (data_callback_(user_data_, data, length) == 0) {
            return 0;
        }
    } else if (output_file_ != nullptr) {
        if (std::fwrite(data, 1, static_cast<size_t>(length), output_file_) != static_cast<size_t>(length)) {
            notify_download(
                "Warning in velk_http_downloader::callback_content_data_received(), unable to write all "
                "data to disk.  Bailing.");
            return 0;
        }
    } else {
        notify_download(
            "Warning in velk_http_downloader::callback_content_data_received(), attempt to download data "
            "via callback, only no callback set.");
        return 0;
    }
    received_length_ += length;
    if (progress_callback_ != nullptr) {
        progress_callback_(progress_user_, received_length_, expected_length_);
    }
    return 1;
}

void velk_http_downloader::on_message_complete() {
    // Closing here finishes the file before feed_input returns; an interim response has no file
    // open, so nothing happens then.
    close_output_file();
}

void velk_http_downloader::on_connection_close() {
    // Runs when the final response asked to close; run_download also calls close on the socket
    // afterwards.
    if (socket_ != nullptr) {
        socket_->close();
    }
}
