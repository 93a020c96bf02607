/*
 * Reference-counted, interleaved 16-bit sample buffer that owns its sample array and frees it with
 * delete[]. A buffer lives until its last release. The fades scale whole frames linearly in place.
 */
#include "audio/velk_audio_buffer.h"

#include <cmath>

velk_audio_buffer* velk_audio_buffer::create(int sample_rate, int channels, int64_t sample_count,
                                             int16_t* samples) {
    // Ownership of samples passes to the buffer, so the array must come from new[].
    auto* buffer = new velk_audio_buffer();
    buffer->samples_ = samples;
    buffer->sample_count_ = sample_count;
    buffer->channels_ = channels;
    buffer->sample_rate_ = sample_rate;
    return buffer;
}

velk_audio_buffer::~velk_audio_buffer() {
    delete[] samples_;
}

void velk_audio_buffer::add_ref() {
    velk_mutex_lock guard(ref_mutex_);
    ++ref_count_;
}

void velk_audio_buffer::release() {
    bool last;
    {
        velk_mutex_lock guard(ref_mutex_);
        last = --ref_count_ <= 0;
    }
    // The object is deleted only after the guard has unlocked, since the mutex is part of the
    // object.
    if (last) {
        delete this;
    }
}

int velk_audio_buffer::ref_count() {
    velk_mutex_lock guard(ref_mutex_);
    return ref_count_;
}

int velk_audio_buffer::fade_frames(int ms) const {
    // The product is widened to 64 bits before dividing. For example, 10 ms at 44100 Hz gives 441
    // frames.
    return static_cast<int>(static_cast<int64_t>(ms) * sample_rate_ / 1000);
}

void velk_audio_buffer::scale_frame(int64_t frame, int numerator, int denominator) {
    for (int channel = 0; channel < channels_; ++channel) {
        int16_t& sample = samples_[frame * channels_ + channel];
        double scaled = static_cast<double>(sample) * numerator / denominator;
        // Adding 0.5 before floor rounds halves upward.
        sample = static_cast<int16_t>(std::floor(scaled + 0.5));
    }
}

void velk_audio_buffer::fade_in(int ms) {
    int n = fade_frames(ms);
    if (n <= 0 || samples_ == nullptr) {
        return;
    }
    // A fade longer than the buffer covers only its frames. Frame i keeps i / n, so the first
    // frame is silent.
    int64_t limit = n < frames() ? n : frames();
    for (int64_t i = 0; i < limit; ++i) {
        scale_frame(i, static_cast<int>(i), n);
    }
}

void velk_audio_buffer::fade_out(int ms) {
    int n = fade_frames(ms);
    if (n <= 0 || samples_ == nullptr) {
        return;
    }
    int64_t total = frames();
    int64_t limit = n < total ? n : total;
    // Frame i from the end keeps i / n, so the very last frame is silent.
    for (int64_t i = 0; i < limit; ++i) {
        scale_frame(total - 1 - i, static_cast<int>(i), n);
    }
}
