#pragma once
// Things the mixer can play. The audio thread only moves them between the mixer's lists and asks for
// frames; creation and destruction happen on the user-interface thread.

#include <cstdint>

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

// Plays a decoded buffer once from start to end. Construction queues it with the mixer.
class velk_audio_playout_from_buffer : public velk_audio_object {
  public:
    explicit velk_audio_playout_from_buffer(velk_audio_buffer* buffer);
    ~velk_audio_playout_from_buffer() override;
    int next_frame(int* left, int* right) override;

    int64_t position() const { return position_; }

  private:
    velk_audio_buffer* buffer_;
    int64_t position_ = 0;
};
