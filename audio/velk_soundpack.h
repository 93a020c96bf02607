#pragma once
// The sound player: turns a sound name from the game server into a decoded sound (loaded once, on
// first use, then shared) and queues a playout of it with the mixer. A file in the overrides folder
// wins over the downloaded soundpack. The soundpack updater (updater/soundpack_updates.h) keeps the
// folder current; the two share nothing else.
//
// Names come from the server, so only plain relative names are looked up: nothing outside the
// soundpack folders is ever opened.

#include <map>
#include <string>

#include "audio/sound_placement.h"
#include "foundation/thread.h"

class velk_sound_effect;

class velk_soundpack {
  public:
    // At most this many playouts of one sound at a time.
    static constexpr int max_simultaneous_playouts = 3;

    velk_soundpack() = default;
    ~velk_soundpack();  // frees every effect
    velk_soundpack(const velk_soundpack&) = delete;
    velk_soundpack& operator=(const velk_soundpack&) = delete;

    // Either may be null. local_path holds "soundpack" and "soundpack_overrides".
    void set_paths(const char* local_path, const char* extra_path);

    // The loaded effect for a name (loading it on first use), or null.
    velk_sound_effect* get_sound_data(const char* name);
    // Plays the sound named by the text's first word, each side scaled by `gains` (a placed sound);
    // true when a playout was queued.
    bool try_play_sound(const char* text, stereo_gains gains = {});
    bool play(const char* text) { return try_play_sound(text); }

  private:
    bool file_load_to_memory(velk_sound_effect* effect, const std::string& path, const char* kind);

    velk_mutex sounds_mutex_;
    std::map<std::string, velk_sound_effect*> sounds_;
    std::string local_path_;
    std::string extra_path_;
    bool has_local_path_ = false;
    bool has_extra_path_ = false;
};
