#pragma once
// A decoded sound shared by its sound effect and every playout of it: 16-bit samples interleaved by
// channel. Reference counted under its own mutex, because playouts are destroyed on the user-interface
// thread while an effect may replace its buffer.

#include <cstdint>

#include "foundation/thread.h"

class velk_audio_buffer {
  public:
    // Takes ownership of `samples` (allocated with new[]); the count starts at 1.
    static velk_audio_buffer* create(int sample_rate, int channels, int64_t sample_count, int16_t* samples);

    void add_ref();
    // Frees the samples and the buffer when the count reaches 0.
    void release();
    int ref_count();

    // Linear fades over ms milliseconds at the start or the end (nothing when that is no frame).
    void fade_in(int ms);
    void fade_out(int ms);

    const int16_t* samples() const { return samples_; }
    int64_t sample_count() const { return sample_count_; }
    int channels() const { return channels_; }
    int sample_rate() const { return sample_rate_; }
    int64_t frames() const { return channels_ == 0 ? 0 : sample_count_ / channels_; }

  private:
    velk_audio_buffer() = default;
    ~velk_audio_buffer();
    int fade_frames(int ms) const;
    void scale_frame(int64_t frame, int numerator, int denominator);

    int16_t* samples_ = nullptr;
    int64_t sample_count_ = 0;
    int channels_ = 0;
    int sample_rate_ = 0;
    int ref_count_ = 1;
    velk_mutex ref_mutex_;
};
