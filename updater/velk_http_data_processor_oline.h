#pragma once
// A line-oriented HTTP/1.x message processor for the client side of one exchange: composes a GET
// request, then parses the status line and headers, undoes chunked transfer coding and hands the
// body to its client. Pure state machine, no sockets, so it can be fed any bytes.
//
// Limits: a line keeps at most 5999 bytes; the status line and headers together may take at most
// 64 KiB, after which the exchange fails.

#include <cstdint>
#include <string>

#include "net/velk_data_queue.h"

class velk_http_data_processor_oline;

// Receives what the processor finds. Return 0 from on_message_received or on_content_data to fail
// the exchange.
class velk_http_processor_client {
  public:
    virtual ~velk_http_processor_client() = default;
    virtual int on_message_received(const velk_http_data_processor_oline& message) = 0;
    virtual int on_content_data(const char* data, int length) = 0;
    virtual void on_message_complete() = 0;
    virtual void on_connection_close() = 0;
};

class velk_http_data_processor_oline {
  public:
    static constexpr int max_line_length = 5999;
    static constexpr int max_header_bytes = 65536;
    static constexpr int max_reason_length = 255;

    enum content_type_class : int {
        CONTENT_UNKNOWN = 0,
        CONTENT_TEXT_PLAIN = 1,
        CONTENT_TEXT_HTML = 2,
        CONTENT_FORM_URLENCODED = 10,
        CONTENT_XML = 11,
        CONTENT_RSS_XML = 12,
        CONTENT_JSON = 13,
        CONTENT_OCTET_STREAM = 14,
        CONTENT_OTHER = 99,
    };

    explicit velk_http_data_processor_oline(velk_http_processor_client* client) : client_(client) {}
    velk_http_data_processor_oline(const velk_http_data_processor_oline&) = delete;
    velk_http_data_processor_oline& operator=(const velk_http_data_processor_oline&) = delete;

    // Composes the request into the outgoing queue; false while a previous message is unfinished or
    // when the host holds bytes that would break the request.
    bool start_http_GET(const char* host, const char* path);
    bool has_output() const { return !output_.is_empty(); }
    int take_output(char* buffer, int max);

    // 1: go on; 0: the response is complete (the exchange is over); -1: protocol error (the exchange
    // has failed; later input is refused).
    int feed_input(const char* data, int length);
    // The peer closed the connection: true when that completes the response (a body of unknown
    // length); false when the response was cut short or never came.
    bool connection_ended();

    int http_version() const { return http_version_; }
    int status_code() const { return status_code_; }
    const std::string& reason() const { return reason_; }
    int64_t content_length() const { return content_length_; }
    bool chunked() const { return chunked_; }
    const std::string& transfer_encoding() const { return transfer_encoding_; }
    int content_type() const { return content_type_; }
    bool close_after_message() const { return close_after_message_; }
    bool force_http_1_0 = false;

  private:
    enum parse_state : int { WAIT_STATUS, HEADERS, BODY, DONE, FAILED };
    enum chunk_state : int { CHUNK_SIZE_LINE = 1, CHUNK_DATA = 2, CHUNK_DATA_END = 3 };

    int fail();
    // Collects one byte of a line; true when a line ended with it.
    bool take_line_byte(char c);
    int process_line();
    int status_line_parse();
    int header_line_parse();
    int headers_complete();
    int chunk_size_line_parse();
    int body_bytes(const char* data, int length, int* used);
    int message_complete();
    void reset_message();

    velk_http_processor_client* client_;
    velk_data_queue output_;
    parse_state state_ = WAIT_STATUS;
    bool request_open_ = false;
    std::string line_;
    char pair_partner_ = 0;  // the second byte of a two-byte line end still expected
    int64_t header_bytes_ = 0;

    int http_version_ = 20;
    int status_code_ = 0;
    std::string reason_;
    int64_t content_length_ = -1;
    std::string transfer_encoding_;
    bool chunked_ = false;
    int content_type_ = CONTENT_UNKNOWN;
    bool close_after_message_ = false;

    bool body_unknown_length_ = false;
    int64_t body_delivered_ = 0;
    int chunk_state_ = CHUNK_SIZE_LINE;
    int64_t chunk_left_ = 0;
};
