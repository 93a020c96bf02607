#pragma once
// One named sound: its decoded buffer once a file has loaded. Never removed while the soundpack lives.

#include <string>

class velk_audio_buffer;

class velk_sound_effect {
  public:
    enum load_state_type : int { NEVER_TRIED = 0, LOADED = 3, FAILED = 99 };
    // The decoded size limit: ten seconds of 44.1 kHz 16-bit stereo.
    static constexpr int max_decoded_bytes = 1764000;

    explicit velk_sound_effect(const char* name) : name_(name) {}
    ~velk_sound_effect();
    velk_sound_effect(const velk_sound_effect&) = delete;
    velk_sound_effect& operator=(const velk_sound_effect&) = delete;

    // Decodes the file into the effect. True whenever the file could be opened (loaded or not: see
    // load_state); false, with the effect unchanged, when it could not.
    bool load_from_ogg_file(const char* path);

    velk_audio_buffer* buffer() const { return buffer_; }
    int load_state() const { return load_state_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

  private:
    velk_audio_buffer* buffer_ = nullptr;
    int load_state_ = NEVER_TRIED;
    std::string name_;
    std::string path_;
};
