/*
 * Returns default gains when placement is off or when the sound's source has no place; otherwise
 * it derives the gains from the source's bearing and distance.
 */
#include "app/placed_sounds.h"

#include "displays/sound_source.h"

stereo_gains placed_sounds::gains_for(std::string_view name) {
    if (!enabled_)
        return {};
    const sound_source source = source_of_sound(name, scanner_);
    if (!source.placed)
        return {};
    return placed_gains(source.bearing, source.distance, source.near, true);
}
