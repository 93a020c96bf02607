/*
 * Implements the two playable objects. Each constructor ends by queueing the object with the
 * mixer, which calls next_frame() on the audio thread until it returns 0.
 */
#include "audio/velk_audio_object.h"

#include <cmath>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_mixer.h"

velk_audio_playout_from_buffer::velk_audio_playout_from_buffer(velk_audio_buffer* buffer, stereo_gains gains)
    : buffer_(buffer), gains_(gains) {
    // The playout holds its own reference, released in the destructor, so the buffer outlives an
    // effect that replaces it mid-play.
    buffer_->add_ref();
    velk_audio_mixer::instance().queue(this);
}

velk_audio_playout_from_buffer::~velk_audio_playout_from_buffer() {
    buffer_->release();
}

int velk_audio_playout_from_buffer::next_frame(int* left, int* right) {
    if (position_ >= buffer_->frames()) {
        return 0;
    }
    const int16_t* samples = buffer_->samples();
    // Mono frames go to both sides; any other channel count is read as interleaved stereo.
    if (buffer_->channels() == 1) {
        *left = samples[position_];
        *right = samples[position_];
    } else {
        *left = samples[2 * position_];
        *right = samples[2 * position_ + 1];
    }
    ++position_;
    // Unit gains skip the float round trip; otherwise the scaled value is truncated toward zero.
    if (gains_.left != 1.0f || gains_.right != 1.0f) {
        *left = int(float(*left) * gains_.left);
        *right = int(float(*right) * gains_.right);
    }
    return 1;
}

// Example: 441 Hz gives 2π·441/44100, a hundredth of a cycle per frame.
velk_audio_tone::velk_audio_tone(double frequency, int delay_frames, int length_frames, stereo_gains gains)
    : step_(2 * 3.14159265358979323846 * frequency / frame_rate),
      delay_frames_(delay_frames < 0 ? 0 : delay_frames),
      length_frames_(length_frames < 0 ? 0 : length_frames),
      gains_(gains) {
    velk_audio_mixer::instance().queue(this);
}

int velk_audio_tone::next_frame(int* left, int* right) {
    if (position_ >= delay_frames_ + length_frames_)
        return 0;
    const int at = position_++ - delay_frames_;
    if (at < 0) {
        *left = *right = 0;
        return 1;
    }
    // 44100/200 = 220 frames; at = 110 gives an envelope of 0.5. When the tone is shorter than two
    // fades, the fade-in branch wins.
    constexpr int fade = frame_rate / 200;
    double envelope = 1;
    if (at < fade)
        envelope = double(at) / fade;
    else if (length_frames_ - at < fade)
        envelope = double(length_frames_ - at) / fade;
    const double sample = 8192.0 * envelope * std::sin(step_ * at);
    *left = int(sample * gains_.left);
    *right = int(sample * gains_.right);
    return 1;
}
