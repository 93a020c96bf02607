/*
 * Decodes an Ogg Vorbis stream, from a file or a memory block, into one array of 16-bit
 * interleaved samples that becomes a new velk_audio_buffer. Both entry points check the byte
 * limit, fill a source and call decode(), which reads the stream through source's read, seek and
 * tell callbacks. decode() sizes the whole array from the stream's header totals before decoding
 * anything, refuses streams past the limit, then copies ov_read() blocks into it. The object keeps
 * one reference to the newest buffer until take_buffer() or its destruction.
 */
#include "audio/velk_oggdec_buffer.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "audio/velk_audio_buffer.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"

namespace {

constexpr int decode_block_bytes = 4096;

void notify_oggdec(const char* text, int flags) {
    library_code_notify(text, flags, MODULE_OGGDEC);
}

}  // namespace

// Bytes for the Vorbis reader: an open file or a block of memory.
struct velk_oggdec_buffer::source {
    FILE* file = nullptr;
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t offset = 0;

    // For memory this copies at most the bytes left and returns whole elements, as fread does; the
    // offset still advances by every byte copied. A zero element size returns 0 instead of
    // dividing by zero.
    static size_t read(void* out, size_t element, size_t count, void* self) {
        auto* input = static_cast<source*>(self);
        if (input->file != nullptr) {
            return std::fread(out, element, count, input->file);
        }
        size_t wanted = element * count;
        size_t left = input->size - input->offset;
        size_t taken = wanted < left ? wanted : left;
        std::memcpy(out, input->data + input->offset, taken);
        input->offset += taken;
        return element == 0 ? 0 : taken / element;
    }

    static int seek(void* self, ogg_int64_t offset, int whence) {
        auto* input = static_cast<source*>(self);
        if (input->file != nullptr) {
            return std::fseek(input->file, static_cast<long>(offset), whence);
        }
        // Memory seeks follow fseek's whence values; a target before the start or past the end
        // fails with -1 and leaves the offset unchanged.
        int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(input->offset)
                                            : static_cast<int64_t>(input->size);
        int64_t target = base + offset;
        if (target < 0 || target > static_cast<int64_t>(input->size)) {
            return -1;
        }
        input->offset = static_cast<size_t>(target);
        return 0;
    }

    static long tell(void* self) {
        auto* input = static_cast<source*>(self);
        return input->file != nullptr ? std::ftell(input->file) : static_cast<long>(input->offset);
    }
};

velk_oggdec_buffer::~velk_oggdec_buffer() {
    if (buffer_ != nullptr) {
        buffer_->release();
    }
}

velk_audio_buffer* velk_oggdec_buffer::take_buffer() {
    velk_audio_buffer* buffer = buffer_;
    buffer_ = nullptr;
    return buffer;
}

int velk_oggdec_buffer::decode_from_file(const char* path, int64_t max_bytes) {
    // Limits below 1024 bytes are refused with the too-large result before the file is opened.
    if (max_bytes < 1024) {
        notify_oggdec("velk_oggdec_buffer::decode_from_file() - max size smaller than 1024 bytes.",
                      NOTIFY_SOFTFAIL);
        return DECODE_TOO_LARGE;
    }
    source input;
    // A null path is reported as unopenable and printed as (null).
    input.file = path == nullptr ? nullptr : std::fopen(path, "rb");
    if (input.file == nullptr) {
        string_buffer message;
        message.appendf("Warning in velk_oggdec_buffer::decode_from_file() - unable to open file '%s'.",
                        path == nullptr ? "(null)" : path);
        notify_oggdec(message.c_str(), NOTIFY_PERR);
        return DECODE_CANNOT_OPEN;
    }
    int result = decode(input, max_bytes);
    // Closed here because the callbacks give vorbisfile no close function, so ov_clear() leaves
    // the file open.
    std::fclose(input.file);
    return result;
}

int velk_oggdec_buffer::decode_from_memory(const void* data, size_t size, int64_t max_bytes) {
    // Limits below 1024 bytes are refused with the too-large result before the memory is read.
    if (max_bytes < 1024) {
        notify_oggdec("velk_oggdec_buffer::decode_from_file() - max size smaller than 1024 bytes.",
                      NOTIFY_SOFTFAIL);
        return DECODE_TOO_LARGE;
    }
    source input;
    input.data = static_cast<const unsigned char*>(data);
    // Null data is read as an empty block.
    input.size = data == nullptr ? 0 : size;
    return decode(input, max_bytes);
}

int velk_oggdec_buffer::decode(source& input, int64_t max_bytes) {
    OggVorbis_File vorbis;
    ov_callbacks callbacks = {source::read, source::seek, nullptr, source::tell};
    if (ov_open_callbacks(&input, &vorbis, nullptr, 0, callbacks) < 0) {
        notify_oggdec("Warning in velk_oggdec_buffer::decode_from_file() - not an Ogg bitstream?",
                      NOTIFY_PERR);
        return DECODE_BAD_STREAM;
    }
    vorbis_info* info = ov_info(&vorbis, -1);
    // ov_pcm_total(-1) counts frames over the whole stream and is negative on failure, for example
    // on a source that cannot seek.
    ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
    if (info == nullptr || info->channels <= 0 || frames < 0) {
        notify_oggdec("Warning in velk_oggdec_buffer::decode_from_file() - unable to fetch vfile info.",
                      NOTIFY_PERR);
        ov_clear(&vorbis);
        return DECODE_BAD_STREAM;
    }
    // Computed before any sample is decoded, so an oversized stream costs nothing.
    int64_t expected = 0;
    // Bytes are frames × channels × 2. Ten seconds of 44.1 kHz stereo is 441000 × 2 × 2 = 1764000,
    // accepted when that is the limit because only larger values are refused; a product that
    // overflows is refused too.
    if (__builtin_mul_overflow(static_cast<int64_t>(frames), static_cast<int64_t>(info->channels) * 2,
                               &expected) ||
        expected > max_bytes) {
        string_buffer message;
        message.appendf(
            "Warning in velk_oggdec_buffer::decode_from_file() - file is too large for constraint, "
            "estimated size %ld.",
            static_cast<long>(expected));
        notify_oggdec(message.c_str(), NOTIFY_PERR);
        ov_clear(&vorbis);
        return DECODE_TOO_LARGE;
    }
    // Copied now because ov_clear() frees the info record before these values are used.
    int channels = info->channels;
    int rate = static_cast<int>(info->rate);
    // The extra sample keeps the allocation non-empty when expected is 0.
    auto* samples = new int16_t[expected / 2 + 1];
    auto* bytes = reinterpret_cast<char*>(samples);
    int64_t total = 0;
    int section = 0;
    while (total < expected) {
        char block[decode_block_bytes];
        // Requests little-endian, 16-bit, signed samples; 0 means end of stream and a negative
        // value a stream error, which frees the array.
        long got = ov_read(&vorbis, block, decode_block_bytes, 0, 2, 1, &section);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            notify_oggdec("Warning in velk_oggdec_buffer::decode_from_file() - error in ogg bitstream.",
                          NOTIFY_PERR);
            delete[] samples;
            ov_clear(&vorbis);
            return DECODE_BAD_STREAM;
        }
        // Data beyond what the header promised is cut to the space left, so the copy never writes
        // past expected bytes; the rest of the block is dropped.
        if (total + got > expected) {
            string_buffer message;
            message.appendf(
                "Warning in velk_oggdec_buffer::decode_from_file() - read data past end of buffer?  "
                "Got %ld, expected %ld.",
                static_cast<long>(total + got), static_cast<long>(expected));
            notify_oggdec(message.c_str(), NOTIFY_PWARN);
            got = static_cast<long>(expected - total);
        }
        std::memcpy(bytes + total, block, static_cast<size_t>(got));
        total += got;
    }
    ov_clear(&vorbis);
    // A short stream only warns, and its buffer keeps the part that was decoded.
    if (total != expected) {
        string_buffer message;
        message.appendf(
            "Warning in velk_oggdec_buffer::decode_from_file() - done reading, total size %ld, "
            "expected %ld.",
            static_cast<long>(total), static_cast<long>(expected));
        notify_oggdec(message.c_str(), NOTIFY_PWARN);
    }
    int64_t sample_count = total / 2;
    // Samples of a last incomplete frame are never played.
    sample_count -= sample_count % channels;
    // A previous decode's reference is dropped; create() takes ownership of samples with a count
    // of 1.
    if (buffer_ != nullptr) {
        buffer_->release();
    }
    buffer_ = velk_audio_buffer::create(rate, channels, sample_count, samples);
    return DECODE_OK;
}
