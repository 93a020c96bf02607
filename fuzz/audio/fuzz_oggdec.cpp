// The Ogg Vorbis decoder wrapper on arbitrary files (given as memory).
#include <cstddef>
#include <cstdint>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_oggdec_buffer.h"
#include "foundation/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    velk_oggdec_buffer decoder;
    if (decoder.decode_from_memory(data, size, 1764000) == velk_oggdec_buffer::DECODE_OK) {
        velk_audio_buffer* buffer = decoder.buffer();
        buffer->fade_in(5);
        buffer->fade_out(5);
    }
    return 0;
}
