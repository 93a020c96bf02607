/*
 * Loads an Ogg Vorbis file into a sound effect. A quick open probe separates a missing file, which
 * returns false and changes nothing, from a file that opens but is rejected, which marks the
 * effect FAILED and returns true. An accepted file must be 44100 Hz with one or two channels. Its
 * buffer gets 5 ms fades at both ends and then replaces the effect's buffer.
 */
#include "audio/velk_sound_effect.h"

#include <cstdio>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_oggdec_buffer.h"
#include "foundation/log.h"

velk_sound_effect::~velk_sound_effect() {
    if (buffer_ != nullptr) {
        buffer_->release();
    }
}

bool velk_sound_effect::load_from_ogg_file(const char* path) {
    FILE* probe = std::fopen(path, "rb");
    if (probe == nullptr) {
        return false;
    }
    std::fclose(probe);
    bool trace = log_level >= 2;
    velk_oggdec_buffer decoder;
    int result = decoder.decode_from_file(path, max_decoded_bytes);
    if (result != velk_oggdec_buffer::DECODE_OK) {
        if (trace) {
            if (result == velk_oggdec_buffer::DECODE_CANNOT_OPEN) {
                log_printf("Error in velk_sound_effect::load_from_ogg_file() - cannot open '%s'.\n", path);
            } else if (result == velk_oggdec_buffer::DECODE_BAD_STREAM) {
                log_printf("Error in velk_sound_effect::load_from_ogg_file() - bad file format for '%s'.\n",
                           path);
            } else if (result == velk_oggdec_buffer::DECODE_TOO_LARGE) {
                log_printf(
                    "Error in velk_sound_effect::load_from_ogg_file() - file '%s' exceeds available decode "
                    "space.\n",
                    path);
            } else {
                log_printf(
                    "Error in velk_sound_effect::load_from_ogg_file() - decode failed for file '%s'.\n",
                    path);
            }
        }
        // A file that vanished between the probe and the decoder counts as not opened.
        if (result == velk_oggdec_buffer::DECODE_CANNOT_OPEN) {
            return false;
        }
        // A failed load keeps any buffer the effect already had; only load_state changes.
        load_state_ = FAILED;
        return true;
    }
    velk_audio_buffer* decoded = decoder.buffer();
    // Only 44100 Hz is accepted, the rate the output stream runs at; nothing here resamples.
    if (decoded->sample_rate() != 44100) {
        if (trace) {
            log_printf(
                "Error in velk_sound_effect::load_from_ogg_file() - file '%s' had unusable sample rate %d.\n",
                path, decoded->sample_rate());
        }
        // The rejected buffer is released by the decoder's destructor.
        load_state_ = FAILED;
        return true;
    }
    // Playouts read only mono or interleaved stereo layouts.
    if (decoded->channels() != 1 && decoded->channels() != 2) {
        if (trace) {
            log_printf(
                "Error in velk_sound_effect::load_from_ogg_file() - file '%s' had unusable channel count "
                "%d.\n",
                path, decoded->channels());
        }
        load_state_ = FAILED;
        return true;
    }
    path_ = path;
    // The fades are applied while the decoder holds the only reference, before any playout reads
    // the samples.
    decoded->fade_in(5);
    decoded->fade_out(5);
    velk_audio_buffer* taken = decoder.take_buffer();  // carries the decoder's reference to the effect
    // Playouts of the old buffer hold their own references, so releasing it here does not take the
    // samples away from them.
    if (buffer_ != nullptr) {
        buffer_->release();
    }
    buffer_ = taken;
    load_state_ = LOADED;
    return true;
}
