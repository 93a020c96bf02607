#pragma once
// One blocking HTTP/1.1 GET per call, for worker threads: the response body goes to a file or to a
// data callback. A download ends as a failure when the server sends a bad response, cuts the body
// short, sends more than the caller allows, or makes no progress for a minute (measured with the
// program clock, so tests can drive it).

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/socket.h"
#include "updater/velk_http_data_processor_oline.h"

class velk_tcp_socket;

class velk_http_downloader : private velk_http_processor_client {
  public:
    // Returns nonzero to go on.
    using data_callback_type = int (*)(void* user, const char* data, int length);
    using progress_callback_type = void (*)(void* user, int64_t received, int64_t expected);

    static constexpr int transfer_buffer_size = 8192;
    static constexpr int io_timeout_ms = 5000;
    static constexpr uint64_t default_stall_limit_ms = 60000;

    velk_http_downloader() = default;
    ~velk_http_downloader() override;
    velk_http_downloader(const velk_http_downloader&) = delete;
    velk_http_downloader& operator=(const velk_http_downloader&) = delete;

    bool set_connection(const char* host, int port, bool use_tls);
    void set_data_callback(data_callback_type callback, void* user) {
        data_callback_ = callback;
        user_data_ = user;
    }
    void set_progress_callback(progress_callback_type callback, void* user) {
        progress_callback_ = callback;
        progress_user_ = user;
    }
    // A body longer than this fails the download (-1: no limit).
    void set_max_body_bytes(int64_t limit) { max_body_bytes_ = limit; }
    void set_stall_limit_ms(uint64_t limit) { stall_limit_ms_ = limit; }

    // File mode: 1 on success, 0 on failure.
    int download(const char* host, const char* path, const char* destination_file);
    // Callback mode (set_data_callback first).
    int download(const char* host, const char* path);

    int64_t expected_length() const { return expected_length_; }
    int64_t received_length() const { return received_length_; }
    int status_code() const { return status_code_; }

  private:
    int run_download(const char* host, const char* path);
    bool connect_socket();
    bool send_request(velk_http_data_processor_oline& processor);
    int read_response(velk_http_data_processor_oline& processor);
    int fail_read(bool cut_short);
    void close_output_file();
    void delete_output_file();

    int on_message_received(const velk_http_data_processor_oline& message) override;
    int on_content_data(const char* data, int length) override;
    void on_message_complete() override;
    void on_connection_close() override;

    std::string host_;
    int port_ = 80;
    bool use_tls_ = false;
    platform_ipv4_address address_;
    bool address_known_ = false;

    std::string destination_file_;
    FILE* output_file_ = nullptr;
    bool file_created_ = false;
    data_callback_type data_callback_ = nullptr;
    void* user_data_ = nullptr;
    progress_callback_type progress_callback_ = nullptr;
    void* progress_user_ = nullptr;
    int64_t max_body_bytes_ = -1;
    uint64_t stall_limit_ms_ = default_stall_limit_ms;

    int64_t expected_length_ = -1;
    int64_t received_length_ = 0;
    int status_code_ = 0;
    velk_tcp_socket* socket_ = nullptr;
    char buffer_[transfer_buffer_size];
};
