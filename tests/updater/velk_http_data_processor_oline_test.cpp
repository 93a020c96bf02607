/*
 * Tests the line-oriented HTTP processor and the cookie record. The processor writes a GET request
 * into an output buffer that is drained with take_output. It then parses the response bytes handed
 * to feed_input and passes body bytes to a velk_http_processor_client. recording_client collects
 * the body and records completions and closes. Responses are fed in small pieces, so status lines,
 * headers, line ends and chunk sizes arrive split across calls.
 */
#include "updater/velk_http_data_processor_oline.h"

#include <gtest/gtest.h>

#include "foundation/log_capture.h"
#include "updater/velk_http_cookie.h"

namespace {

class recording_client : public velk_http_processor_client {
  public:
    // Each callback returns 1 so that processing goes on.
    int on_message_received(const velk_http_data_processor_oline&) override { return 1; }
    int on_content_data(const char* data, int length) override {
        body.append(data, static_cast<size_t>(length));
        return 1;
    }
    void on_message_complete() override { ++completed; }
    void on_connection_close() override { closed = true; }
    std::string body;
    int completed = 0;
    bool closed = false;
};

// Drains the request through a 64-byte buffer, so a longer request comes out in several pieces.
std::string request_of(velk_http_data_processor_oline& processor) {
    std::string out;
    char buffer[64];
    while (processor.has_output()) {
        out.append(buffer, static_cast<size_t>(processor.take_output(buffer, sizeof buffer)));
    }
    return out;
}

TEST(http_processor, RequestEscapesThePath) {
    velk_http_data_processor_oline processor(nullptr);
    // Blanks and non-printable bytes are percent-encoded in lowercase hex, as %20, %01 and %ff
    // show, and the request asks for identity encoding.
    ASSERT_TRUE(processor.start_http_GET("example.test", "/a b/\x01\xff.ogg"));
    EXPECT_EQ(request_of(processor),
              "GET /a%20b/%01%ff.ogg HTTP/1.1\r\nHost: example.test\r\nContent-Length: 0\r\n"
              "Accept-Encoding: identity\r\n\r\n");
    log_capture capture;
    // A second start on the same processor is refused.
    EXPECT_FALSE(processor.start_http_GET("example.test", "/again"));
    velk_http_data_processor_oline other(nullptr);
    // A host containing CR LF is refused, so it cannot end the Host line and begin another header.
    EXPECT_FALSE(other.start_http_GET("evil\r\nX-Injected: 1", "/"));
}

struct response_case {
    const char* name;
    std::string bytes;
    int piece;  // feed size, to split line ends and chunks
    std::string body;
};

// Each case is fed piece bytes at a time until feed_input stops returning 1, and 0 is expected
// once the message is complete. The cases cover these rules: chunk extensions after ';' are
// skipped, A is read as chunk size 10, header names match in any case, and bytes past
// Content-Length are ignored. Lone LF line ends and leading empty lines are accepted, a 100
// Continue is passed over before the real response, and a 204 has no body.
TEST(http_processor, ResponsesDeliverExactlyTheirBodies) {
    const response_case cases[] = {
        {"five-byte chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 1,
         "hello"},
        {"chunks with extension",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3;x=y\r\nabc\r\n"
         "A\r\n0123456789\r\n0\r\n\r\n",
         3, "abc0123456789"},
        {"lower-case content length", "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\nbodyEXTRA", 100, "body"},
        {"lone line feeds", "\n\nHTTP/1.1 200 OK\ncontent-length: 2\n\nhi", 1, "hi"},
        {"interim response first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", 7, "z"},
        {"no body for 204", "HTTP/1.1 204 No Content\r\n\r\n", 5, ""},
    };
    for (const response_case& test : cases) {
        recording_client client;
        velk_http_data_processor_oline processor(&client);
        processor.start_http_GET("h", "/");
        int state = 1;
        // substr at the last piece returns only the bytes that remain, so a piece size that does
        // not divide the length still works.
        for (size_t at = 0; at < test.bytes.size() && state == 1; at += test.piece) {
            std::string piece = test.bytes.substr(at, test.piece);
            state = processor.feed_input(piece.data(), static_cast<int>(piece.size()));
        }
        EXPECT_EQ(state, 0) << test.name;
        EXPECT_EQ(client.body, test.body) << test.name;
    }
}

// A Connection: close header makes connection_ended() true and calls on_connection_close.
// feed_input still returns 1 because a body with no length has no point at which it finishes.
TEST(http_processor, ConnectionCloseHeaderAndUnknownLength) {
    recording_client client;
    velk_http_data_processor_oline processor(&client);
    processor.start_http_GET("h", "/");
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nstream";
    EXPECT_EQ(processor.feed_input(head.data(), static_cast<int>(head.size())), 1);
    EXPECT_TRUE(processor.connection_ended());
    EXPECT_EQ(client.body, "stream");
    EXPECT_TRUE(client.closed);

    recording_client cut;
    velk_http_data_processor_oline known(&cut);
    known.start_http_GET("h", "/");
    // Four of ten declared bytes leave the message open, and no close header was seen.
    std::string partial = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1234";
    known.feed_input(partial.data(), static_cast<int>(partial.size()));
    EXPECT_FALSE(known.connection_ended());
}

}  // namespace

namespace {

// Key and domain accept fewer than 64 characters, and the value accepts at most 255. A refused
// set_key left the key empty, while a refused set_domain kept the earlier domain. A new cookie
// starts with max_age_seconds 300 and secure set.
TEST(http_cookie, FieldsKeepTheirSizeLimits) {
    log_capture capture;
    velk_http_cookie cookie;
    EXPECT_TRUE(cookie.set_key("session"));
    EXPECT_FALSE(cookie.set_key(std::string(64, 'k').c_str()));
    EXPECT_EQ(cookie.key(), "");
    EXPECT_TRUE(cookie.set_domain("example.test"));
    EXPECT_FALSE(cookie.set_domain(std::string(64, 'd').c_str()));
    EXPECT_EQ(cookie.domain(), "example.test");
    EXPECT_TRUE(cookie.set_value(std::string(255, 'v').c_str()));
    EXPECT_FALSE(cookie.set_value(std::string(256, 'v').c_str()));
    EXPECT_EQ(cookie.value().size(), 255u);
    EXPECT_TRUE(capture.contains("Error in velk_http_cookie::set_key() - incoming string '"));
    EXPECT_EQ(cookie.max_age_seconds, 300);
    EXPECT_TRUE(cookie.secure);
}

}  // namespace
