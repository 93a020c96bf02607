// Soundpack sounds placed where their cause is: the side and loudness of a sound the server asks
// for, from where the model puts what the sound is about (displays/sound_source.h) and the panning
// figures of audio/sound_placement.h. Placement can be turned off (the character's "place sounds").
#pragma once

#include <string_view>

#include "audio/sound_placement.h"

class spoken_scanner;

class placed_sounds {
  public:
    explicit placed_sounds(spoken_scanner& scanner) : scanner_(scanner) {}

    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // The gains to play the sound named `name` with now: both 1 for a sound about nothing placed,
    // or with placement off.
    stereo_gains gains_for(std::string_view name);

  private:
    spoken_scanner& scanner_;
    bool enabled_ = true;
};
