#pragma once
// Decodes an Ogg Vorbis file into a velk_audio_buffer, refusing streams whose samples would exceed a
// byte limit before decoding them.

#include <cstddef>
#include <cstdint>

class velk_audio_buffer;

class velk_oggdec_buffer {
  public:
    enum decode_result : int {
        DECODE_OK = 0,
        DECODE_CANNOT_OPEN = 1,
        DECODE_BAD_STREAM = 2,
        DECODE_TOO_LARGE = 3,
    };

    velk_oggdec_buffer() = default;
    ~velk_oggdec_buffer();
    velk_oggdec_buffer(const velk_oggdec_buffer&) = delete;
    velk_oggdec_buffer& operator=(const velk_oggdec_buffer&) = delete;

    int decode_from_file(const char* path, int64_t max_bytes);
    // The same for a file already in memory (tests, fuzzing).
    int decode_from_memory(const void* data, size_t size, int64_t max_bytes);

    // The decoded buffer (one reference held by this object), or null.
    velk_audio_buffer* buffer() const { return buffer_; }
    // Hands the buffer over with its reference; this object forgets it.
    velk_audio_buffer* take_buffer();

  private:
    struct source;
    int decode(source& input, int64_t max_bytes);

    velk_audio_buffer* buffer_ = nullptr;
};
