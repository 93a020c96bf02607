// The HTTP response processor on arbitrary bytes: status line, headers, chunked coding, fed in pieces.
#include <cstddef>
#include <cstdint>

#include "foundation/log.h"
#include "updater/velk_http_data_processor_oline.h"

namespace {

class counting_client : public velk_http_processor_client {
  public:
    int on_message_received(const velk_http_data_processor_oline&) override { return 1; }
    int on_content_data(const char*, int length) override {
        body += length;
        return 1;
    }
    void on_message_complete() override {}
    void on_connection_close() override {}
    long body = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    if (size == 0) {
        return 0;
    }
    counting_client client;
    velk_http_data_processor_oline processor(&client);
    processor.start_http_GET("example.test", "/a b");
    char sink[256];
    while (processor.has_output()) {
        processor.take_output(sink, sizeof sink);
    }
    // The first byte picks the piece size, so line ends and chunk sizes get split everywhere.
    size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    int state = 1;
    while (left > 0 && state == 1) {
        size_t n = left < piece ? left : piece;
        state = processor.feed_input(bytes, static_cast<int>(n));
        bytes += n;
        left -= n;
    }
    if (state == 1) {
        processor.connection_ended();
    }
    return 0;
}
