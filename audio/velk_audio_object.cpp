#include "audio/velk_audio_object.h"

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_mixer.h"

velk_audio_playout_from_buffer::velk_audio_playout_from_buffer(velk_audio_buffer* buffer) : buffer_(buffer) {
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
    if (buffer_->channels() == 1) {
        *left = samples[position_];
        *right = samples[position_];
    } else {
        *left = samples[2 * position_];
        *right = samples[2 * position_ + 1];
    }
    ++position_;
    return 1;
}
