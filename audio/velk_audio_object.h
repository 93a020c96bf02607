#pragma once
// Things the mixer can play. The audio thread only moves them between the mixer's lists and asks for
// frames; creation and destruction happen on the user-interface thread.

#include <cstdint>

#include "audio/sound_placement.h"

class velk_audio_buffer;

class velk_audio_object {
  public:
    velk_audio_object() = default;
    velk_audio_object(const velk_audio_object&) = delete;
    velk_audio_object& operator=(const velk_audio_object&) = delete;

    // Destroys the object.
    virtual void release() { delete this; }
    virtual ~velk_audio_object() = default;
    // One stereo sample pair; 0 once the object has finished.
    virtual int next_frame(int* left, int* right) = 0;

    velk_audio_object* next = nullptr;  // link of the mixer's lists
};

// Plays a decoded buffer once from start to end, each side scaled by `gains` (a placed sound).
// Construction queues it with the mixer.
class velk_audio_playout_from_buffer : public velk_audio_object {
  public:
    explicit velk_audio_playout_from_buffer(velk_audio_buffer* buffer, stereo_gains gains = {});
    ~velk_audio_playout_from_buffer() override;
    int next_frame(int* left, int* right) override;

    int64_t position() const { return position_; }

  private:
    velk_audio_buffer* buffer_;
    int64_t position_ = 0;
    stereo_gains gains_;
};

// A sine tone (the sweep's): silent for `delay_frames`, then `length_frames` of the tone at a
// quarter of full scale, faded in and out over 5 ms so that it does not click. Construction queues it
// with the mixer.
class velk_audio_tone : public velk_audio_object {
  public:
    static constexpr int frame_rate = 44100;

    velk_audio_tone(double frequency, int delay_frames, int length_frames, stereo_gains gains);
    int next_frame(int* left, int* right) override;

  private:
    double step_;  // radians a frame
    int delay_frames_;
    int length_frames_;
    int position_ = 0;
    stereo_gains gains_;
};
