/*
 * Drives one client HTTP/1.x exchange as a byte-fed state machine: start_http_GET writes a request
 * into output_ and moves to WAIT_STATUS, then feed_input walks bytes through WAIT_STATUS, HEADERS
 * and BODY to DONE or FAILED. Outside plain bodies and chunk data, take_line_byte gathers bytes
 * into line_, and process_line hands each finished line to the status, header or chunk-size
 * parser. Header parsers only record fields; headers_complete decides whether a body follows and
 * tells the client, and body_bytes forwards data while counting it against the content length or
 * the current chunk. message_complete ends the exchange, except after a 1xx response, when
 * reset_message clears the per-message fields and parsing restarts at a status line.
 * connection_ended lets the close of the connection end a body that has no length.
 */
#include "updater/velk_http_data_processor_oline.h"

#include <cstring>
#include <string_view>

#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "foundation/text_util.h"

namespace {

// Routes processor messages to the log under the HTTP module; unless flags say otherwise they are
// soft failures.
void notify_http(const std::string& text, int flags = NOTIFY_SOFTFAIL) {
    library_code_notify(text.c_str(), flags, MODULE_HTTP);
}

const std::string header_warning = "Warning in velk_http_data_processor_oline::header_line_parse(), ";

// Only space and tab count as blanks; CR and LF never reach a stored line.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits on blanks (and on the given extra separators) into lower-cased words.
void for_each_word(std::string_view text, const char* separators, bool (*visit)(std::string_view, void*),
                   void* user) {
    // Words are views into text with their case kept, so callers compare them with equal_no_case.
    // Runs of separators yield no empty words, e.g. "a,,b" with "," visits "a" then "b", and visit
    // returning false stops the walk.
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (is_blank(text[i]) || std::strchr(separators, text[i]) != nullptr)) {
            ++i;
        }
        size_t start = i;
        while (i < text.size() && !is_blank(text[i]) && std::strchr(separators, text[i]) == nullptr) {
            ++i;
        }
        if (i > start && !visit(text.substr(start, i - start), user)) {
            return;
        }
    }
}

// ASCII-only case-insensitive match; lengths must agree exactly, so "close " does not equal
// "close".
bool equal_no_case(std::string_view a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool parse_decimal(std::string_view text, int64_t* out) {
    // Only plain digits are accepted, with no sign or blanks, and empty text fails. At most 18
    // digits keeps the value below 10^18, inside int64_t, so the loop needs no overflow check.
    if (text.empty() || text.size() > 18) {
        return false;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

// Compares the media type case-insensitively with each table entry, whose kinds match the
// content_type_class values; an unmatched type such as "image/png" becomes CONTENT_OTHER.
int classify_content_type(std::string_view media) {
    static const struct {
        const char* name;
        int kind;
    } table[] = {{"text/plain", 1},
                 {"text/html", 2},
                 {"application/x-www-form-urlencoded", 10},
                 {"application/xml", 11},
                 {"application/rss+xml", 12},
                 {"application/json", 13},
                 {"application/octet-stream", 14}};
    for (const auto& entry : table) {
        if (equal_no_case(media, entry.name)) {
            return entry.kind;
        }
    }
    return velk_http_data_processor_oline::CONTENT_OTHER;
}

}  // namespace

bool velk_http_data_processor_oline::start_http_GET(const char* host, const char* path) {
    // request_open_ is cleared only by a final message_complete, so after a failure mid-response
    // this processor keeps refusing new requests.
    if (request_open_ || state_ == HEADERS || state_ == BODY) {
        notify_http(
            "Error in velk_http_data_processor_oline, attempt to 'start_http_GET' without completing "
            "previous "
            "message.");
        return false;
    }
    if (host == nullptr || host[0] == '\0') {
        notify_http("Error in velk_http_data_processor_oline::start_http_GET(), no host.");
        return false;
    }
    // The host is copied into the request verbatim, so any byte at or below the blank or above '~'
    // would break the request line or Host header.
    for (const char* c = host; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) < 33 || static_cast<unsigned char>(*c) > 126) {
            notify_http(
                "Error in velk_http_data_processor_oline::start_http_GET(), host name with blanks or "
                "control bytes.");
            return false;
        }
    }
    std::string request = "GET ";
    if (path == nullptr || path[0] == '\0') {
        request += "/";
    } else {
        static const char hex[] = "0123456789abcdef";
        // Path bytes outside printable ASCII are percent-encoded with lowercase hex, e.g. a space
        // becomes "%20" and byte 0xE9 becomes "%e9"; a '%' and all other printable bytes pass
        // unchanged.
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(path); *c != '\0'; ++c) {
            if (*c < 33 || *c > 126) {
                request += '%';
                request += hex[*c >> 4];
                request += hex[*c & 15];
            } else {
                request += static_cast<char>(*c);
            }
        }
    }
    // The request announces no body and asks for an unencoded response; HTTP/1.0 mode also asks
    // the server to close the connection afterwards.
    request += force_http_1_0 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n";
    request += "Host: ";
    request += host;
    request += "\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\n";
    if (force_http_1_0) {
        request += "Connection: close\r\n";
    }
    request += "\r\n";
    output_.write_bytes(request.data(), static_cast<int>(request.size()));
    request_open_ = true;
    // Clears every field of an earlier response so its length, chunking or close flag cannot leak
    // into this one.
    reset_message();
    state_ = WAIT_STATUS;
    return true;
}

int velk_http_data_processor_oline::take_output(char* buffer, int max) {
    return output_.read_block(buffer, max);
}

// Clears per-message fields: http_version_ 20 is the value status_line_parse uses for any version
// other than 1.0 or 1.1, and content_length_ -1 means no Content-Length was seen. pair_partner_ is
// kept, so a pending line-end partner still applies.
void velk_http_data_processor_oline::reset_message() {
    line_.clear();
    header_bytes_ = 0;
    http_version_ = 20;
    status_code_ = 0;
    reason_.clear();
    content_length_ = -1;
    transfer_encoding_.clear();
    chunked_ = false;
    content_type_ = CONTENT_UNKNOWN;
    close_after_message_ = false;
    body_unknown_length_ = false;
    body_delivered_ = 0;
    chunk_state_ = CHUNK_SIZE_LINE;
    chunk_left_ = 0;
}

int velk_http_data_processor_oline::fail() {
    // FAILED is final: feed_input returns -1 for every later call.
    state_ = FAILED;
    return -1;
}

bool velk_http_data_processor_oline::take_line_byte(char c) {
    if (c == '\r' || c == '\n') {
        // A CR or LF ends the line and records its partner, which feed_input drops if it comes
        // next; CRLF and LFCR thus end one line, while LF LF ends two, the second one empty.
        pair_partner_ = c == '\r' ? '\n' : '\r';
        return true;
    }
    // Bytes past max_line_length are dropped, so an over-long header line is kept truncated.
    if (static_cast<int>(line_.size()) < max_line_length) {
        line_ += c;
    }
    return false;
}

int velk_http_data_processor_oline::feed_input(const char* data, int length) {
    if (state_ == FAILED) {
        return -1;
    }
    // Input after a completed response is ignored.
    if (state_ == DONE) {
        return 0;
    }
    int i = 0;
    while (i < length) {
        char c = data[i];
        // The partner check comes before the mode choice, so the LF after the CR that ends a
        // chunk-size line is not taken as chunk data.
        if (pair_partner_ != 0) {
            char partner = pair_partner_;
            pair_partner_ = 0;
            if (c == partner) {
                ++i;
                continue;
            }
        }
        // Plain bodies and chunk data bypass line handling; chunk-size lines and the line end
        // after chunk data are read as lines.
        bool in_line_mode = state_ != BODY || (chunked_ && chunk_state_ != CHUNK_DATA);
        if (!in_line_mode) {
            int used = 0;
            // body_bytes may use fewer bytes than offered; when it completes the response the
            // non-1 result returns at once and the rest of the buffer stays unread.
            int result = body_bytes(data + i, length - i, &used);
            i += used;
            if (result != 1) {
                return result;
            }
            continue;
        }
        ++i;
        // Only status and header bytes count toward max_header_bytes, line-end bytes included and
        // dropped partner bytes excluded; reset_message restarts the count for each message.
        if (state_ != BODY && ++header_bytes_ > max_header_bytes) {
            notify_http(
                "Warning in velk_http_data_processor_oline::feed_input(), header section longer than 65536 "
                "bytes.");
            return fail();
        }
        if (!take_line_byte(c)) {
            // Inside a body only short chunk lines are legal; an endless one must not run forever.
            if (state_ == BODY && static_cast<int>(line_.size()) >= max_line_length) {
                notify_http(
                    "Warning in velk_http_data_processor_oline::feed_input(), chunk size line too long.");
                return fail();
            }
            continue;
        }
        int result = process_line();
        line_.clear();
        if (result != 1) {
            return result;
        }
    }
    return 1;
}

int velk_http_data_processor_oline::process_line() {
    switch (state_) {
        case WAIT_STATUS:
            if (line_.empty()) {
                return 1;  // blank lines before a status line are skipped
            }
            return status_line_parse();
        case HEADERS:
            // A blank line ends the header section.
            return line_.empty() ? headers_complete() : header_line_parse();
        case BODY:
            if (chunk_state_ == CHUNK_SIZE_LINE) {
                return chunk_size_line_parse();
            }
            // After chunk data only a bare line end is allowed: the CR of CRLF yields this empty
            // line and the LF is dropped as its partner.
            if (!line_.empty()) {
                notify_http(
                    "Warning in velk_http_data_processor_oline::feed_input(), chunk data not followed by a "
                    "line end.");
                return fail();
            }
            chunk_state_ = CHUNK_SIZE_LINE;
            return 1;
        default:
            return -1;
    }
}

// Example: "HTTP/1.1 200 OK" gives version 11, code 200 and reason "OK"; "HTTP/2 404 Not Found"
// gives version 20 without a warning, because it still starts with "HTTP/".
int velk_http_data_processor_oline::status_line_parse() {
    std::string_view line(line_);
    size_t blank = line.find_first_of(" \t");
    std::string_view version = line.substr(0, blank);
    bool is_http = version.size() >= 5 && version.substr(0, 5) == "HTTP/";
    if (version == "HTTP/1.0") {
        http_version_ = 10;
    } else if (version == "HTTP/1.1") {
        http_version_ = 11;
    } else {
        http_version_ = 20;
        if (!is_http) {
            notify_http(
                "Warning in velk_http_data_processor_oline::try_extract_http_version_number(), got bad http "
                "version '" +
                std::string(version) + "'.");
        }
    }
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank));
    size_t code_end = rest.find_first_of(" \t");
    int64_t code = 0;
    std::string_view reason =
        code_end == std::string_view::npos ? std::string_view() : trim(rest.substr(code_end));
    // A first line that is no HTTP status line at all is garbage, whatever its later words say.
    if (!is_http || !parse_decimal(rest.substr(0, code_end), &code) || code <= 0 || code > 999 ||
        reason.empty()) {
        notify_http(
            "Warning in velk_http_data_processor_oline::header_line_parse(), failed to parse response line "
            "'" +
            line_ + "'.");
        return fail();
    }
    status_code_ = static_cast<int>(code);
    // The reason is kept up to max_reason_length bytes.
    reason_ = std::string(reason.substr(0, max_reason_length));
    state_ = HEADERS;
    return 1;
}

// The name is the first blank-delimited word including its colon, so a header is recognised only
// when a blank follows the colon: "Content-Length: 5" matches, "Content-Length:5" is ignored.
// Unknown headers are skipped and repeats overwrite, but a Connection close or a chunked coding,
// once seen, stays set.
int velk_http_data_processor_oline::header_line_parse() {
    std::string_view line(line_);
    size_t blank = line.find_first_of(" \t");
    std::string_view name = line.substr(0, blank);
    std::string_view value = blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank));
    if (equal_no_case(name, "Content-Length:")) {
        int64_t length = 0;
        // "5, 5" or "-1" fail the whole exchange, not just this header.
        if (!parse_decimal(value, &length)) {
            notify_http(header_warning + "got bad content length, line: " + line_);
            return fail();
        }
        content_length_ = length;
    } else if (equal_no_case(name, "Content-Type:")) {
        // Example: "text/html; charset=utf-8" yields "text/html", classified as CONTENT_TEXT_HTML;
        // an empty media type only warns.
        std::string_view media = value.substr(0, value.find_first_of(" ;"));
        if (media.empty()) {
            notify_http(header_warning + "got bad content type line: " + line_);
        } else {
            content_type_ = classify_content_type(media);
        }
    } else if (equal_no_case(name, "Connection:")) {
        struct result {
            bool any = false, close = false, questionable = false;
        } seen;
        // Words split on blanks, commas and semicolons; "close", "te" and "keep-alive" are
        // expected, and any other word only draws a NOTIFY_PWARN warning.
        for_each_word(
            value, ",;",
            [](std::string_view word, void* user) {
                auto* r = static_cast<result*>(user);
                r->any = true;
                if (equal_no_case(word, "close")) {
                    r->close = true;
                } else if (!equal_no_case(word, "te") && !equal_no_case(word, "keep-alive")) {
                    r->questionable = true;
                }
                return true;
            },
            &seen);
        close_after_message_ = close_after_message_ || seen.close;
        if (!seen.any) {
            notify_http(header_warning + "got bad 'Connection' line: " + line_);
        } else if (seen.questionable) {
            notify_http(header_warning + "got questionable 'Connection' line: " + line_, NOTIFY_PWARN);
        }
    } else if (equal_no_case(name, "Transfer-Encoding:")) {
        // Capped at max_reason_length bytes, with separators turned into blanks, e.g. "gzip,
        // chunked" is stored as "gzip  chunked" and sets chunked_.
        std::string kept(value.substr(0, max_reason_length));
        for (char& c : kept) {
            if (c == ',' || c == ';') {
                c = ' ';
            }
        }
        if (trim(kept).empty()) {
            notify_http(header_warning + "got bad transfer encoding line: " + line_);
        } else {
            transfer_encoding_ = kept;
            for_each_word(
                kept, "",
                [](std::string_view word, void* user) {
                    if (equal_no_case(word, "chunked")) {
                        *static_cast<bool*>(user) = true;
                        return false;
                    }
                    return true;
                },
                &chunked_);
        }
    }
    return 1;
}

int velk_http_data_processor_oline::headers_complete() {
    if (status_code_ <= 0) {
        return fail();
    }
    bool has_body;
    // 1xx, 204 and 304 never carry a body. HTTP/1.0 has one unless Content-Length is 0. Any other
    // version, including 20, has one when any coding is other than identity or Content-Length is
    // not 0, so a missing length (-1) means a body.
    if ((status_code_ >= 100 && status_code_ <= 199) || status_code_ == 204 || status_code_ == 304) {
        has_body = false;
    } else if (http_version_ == 10) {
        has_body = content_length_ != 0;
    } else {
        bool coded = false;
        for_each_word(
            transfer_encoding_, "",
            [](std::string_view word, void* user) {
                if (!equal_no_case(word, "identity")) {
                    *static_cast<bool*>(user) = true;
                    return false;
                }
                return true;
            },
            &coded);
        has_body = coded || content_length_ != 0;
    }
    if (has_body) {
        // With neither chunking nor a length, the body runs until the connection ends, and
        // connection_ended completes it.
        body_unknown_length_ = !chunked_ && content_length_ < 0;
        chunk_state_ = CHUNK_SIZE_LINE;
    }
    // BODY is set before the client callback; a client returning 0 fails the exchange before any
    // body byte is read.
    state_ = BODY;
    if (client_ != nullptr && client_->on_message_received(*this) == 0) {
        return fail();
    }
    return has_body ? 1 : message_complete();
}

int velk_http_data_processor_oline::chunk_size_line_parse() {
    // Example: "1A;name=x" gives size 26, and the extension after ';' is ignored. Input without
    // leading hex digits, with other text after them, with more than 20 digits or with a size
    // beyond int64_t fails; the last two force digits to 0.
    std::string_view line = trim(line_);
    size_t digits = 0;
    int64_t size = 0;
    while (digits < line.size()) {
        char c = line[digits];
        int value = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (value < 0) {
            break;
        }
        if (size > (INT64_MAX >> 4) || ++digits > 20) {
            digits = 0;
            break;
        }
        size = size * 16 + value;
    }
    std::string_view after = trim(line.substr(digits == 0 ? 0 : digits));
    if (digits == 0 || (!after.empty() && after.front() != ';')) {
        notify_http("Warning in velk_http_data_processor_oline::feed_input(), bad chunk size line '" + line_ +
                    "'.");
        return fail();
    }
    if (size == 0) {
        return message_complete();  // trailer lines, if any, are never read
    }
    // A non-zero size switches feed_input into data mode for exactly chunk_left_ bytes.
    chunk_left_ = size;
    chunk_state_ = CHUNK_DATA;
    return 1;
}

// The client is offered at most the rest of the current chunk or of Content-Length, and everything
// when the length is unknown. Example: length 10 with 7 delivered and 8 bytes offered gives take 3
// and used 3, the message completes, and the 5 bytes after it are left unread.
int velk_http_data_processor_oline::body_bytes(const char* data, int length, int* used) {
    int64_t take = length;
    if (chunked_) {
        take = take < chunk_left_ ? take : chunk_left_;
    } else if (!body_unknown_length_) {
        int64_t left = content_length_ - body_delivered_;
        take = take < left ? take : left;
    }
    *used = static_cast<int>(take);
    // A client returning 0 fails the exchange before the counters advance.
    if (take > 0 && client_ != nullptr && client_->on_content_data(data, static_cast<int>(take)) == 0) {
        return fail();
    }
    body_delivered_ += take;
    if (chunked_) {
        chunk_left_ -= take;
        if (chunk_left_ == 0) {
            // After a chunk's last byte a line end must follow; feed_input reads it in line mode.
            chunk_state_ = CHUNK_DATA_END;
        }
        return 1;
    }
    if (!body_unknown_length_ && body_delivered_ >= content_length_) {
        return message_complete();
    }
    return 1;
}

int velk_http_data_processor_oline::message_complete() {
    // A 1xx response is reported complete to the client, then cleared, and 1 lets feed_input go on
    // to the final status line. Any other response ends the exchange with 0 and clears
    // request_open_, so a new GET may start.
    bool interim = status_code_ >= 100 && status_code_ <= 199;
    if (client_ != nullptr) {
        client_->on_message_complete();
    }
    if (interim) {
        reset_message();
        state_ = WAIT_STATUS;
        return 1;
    }
    request_open_ = false;
    state_ = DONE;
    // on_connection_close is called only when a Connection header on this response said close.
    if (close_after_message_ && client_ != nullptr) {
        client_->on_connection_close();
    }
    return 0;
}

bool velk_http_data_processor_oline::connection_ended() {
    // A close completes only a body of unknown length; in DONE it changes nothing, and in any
    // other state, mid-headers or mid-chunk included, the exchange fails.
    if (state_ == DONE) {
        return true;
    }
    if (state_ == BODY && body_unknown_length_) {
        message_complete();
        return true;
    }
    if (state_ != FAILED) {
        state_ = FAILED;
    }
    return false;
}
