#pragma once
// Turns the server's compressed file list into manifest entries while it downloads: inflates (gzip or
// zlib framing), splits lines and parses each one, so no compressed or full copy is ever held. A list
// that inflates to more than 64 MiB is refused.

#include <cstddef>
#include <cstdint>
#include <string>

#include "updater/mzu_file_manifest.h"

struct z_stream_s;

class velk_manifest_stream {
  public:
    static constexpr int64_t max_inflated_bytes = 64ll * 1024 * 1024;
    static constexpr int max_line_length = 5999;
    static constexpr int inflate_piece = 65536;

    explicit velk_manifest_stream(mzu_file_manifest* target);
    ~velk_manifest_stream();
    velk_manifest_stream(const velk_manifest_stream&) = delete;
    velk_manifest_stream& operator=(const velk_manifest_stream&) = delete;

    // Compressed bytes in; false once the list is refused (bad data, syntax error, too large).
    bool feed(const void* data, size_t length);
    // The download completed: parses a last line without a line end; false when the list was refused
    // or the compressed stream did not end.
    bool finish();
    bool failed() const { return failed_; }
    int64_t inflated_bytes() const { return inflated_; }

  private:
    bool take_output(const char* data, size_t length);
    bool end_line();

    mzu_file_manifest* target_;
    z_stream_s* zs_;
    bool stream_end_ = false;
    bool failed_ = false;
    int64_t inflated_ = 0;
    std::string line_;
    char* piece_;
};

// Fetches path from host:port and fills `manifest` (emptied first); the entry count or -1 on failure.
int http_fetch_remote_manifest_data(const char* host, int port, const char* path,
                                    mzu_file_manifest* manifest);
