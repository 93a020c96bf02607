/*
 * Turns the spoken scanner's entries into planned sweep tones, each placed by its bearing and
 * distance, and queues them as mixer tones when the audio output runs.
 */
#include "app/scanner_sweep.h"

#include "app/audio_switch.h"
#include "audio/velk_audio_object.h"
#include "displays/sound_source.h"
#include "displays/spoken_scanner.h"

std::vector<sweep_tone> scanner_sweep_tones(spoken_scanner& scanner) {
    const std::vector<scanner_entry>& entries = scanner.entries();
    const scanner_observer& seen = scanner.observer();
    std::vector<sweep_thing> things;
    for (const scanner_entry& entry : entries)
        things.push_back({scanner_entry_bearing(entry, seen), entry.distance});
    return plan_sweep(std::move(things), scanner_near_distance(seen));
}

bool play_sweep(const std::vector<sweep_tone>& tones) {
    if (tones.empty() || !audio_output().running())
        return false;
    // Tone times are in milliseconds and the mixer counts frames; with a rate of 48000, this is
    // 48, so a 150 ms tone lasts 7200 frames.
    constexpr int frames_per_ms = velk_audio_tone::frame_rate / 1000;
    for (const sweep_tone& tone : tones)
        new velk_audio_tone(tone.frequency, tone.start_ms * frames_per_ms, tone.length_ms * frames_per_ms,
                            tone.gains);  // owned by the mixer from here on
    return true;
}
