#include "app/scanner_sweep.h"

#include "app/audio_switch.h"
#include "audio/velk_audio_object.h"
#include "displays/spoken_scanner.h"
#include "displays/spoken_scanner_words.h"

namespace {

constexpr double metres_per_au = 1.495978707e11;

}  // namespace

std::vector<sweep_tone> scanner_sweep_tones(spoken_scanner& scanner) {
    const std::vector<scanner_entry>& entries = scanner.entries();
    const scanner_observer& seen = scanner.observer();
    // Nothing is softened or lowered nearer than this: a light-year between the stars, a tenth of
    // an astronomical unit in a system.
    const double near = seen.where == scanner_observer::space::interstellar ? 1.0 : 0.1 * metres_per_au;
    // Without a heading the clock turns with north: heading 90 in the server's angles.
    const int heading = seen.has_heading ? seen.heading : 90;
    std::vector<sweep_thing> things;
    for (const scanner_entry& entry : entries)
        things.push_back({relative_bearing(entry.dx, entry.dy, heading), entry.distance});
    return plan_sweep(std::move(things), near);
}

bool play_sweep(const std::vector<sweep_tone>& tones) {
    if (tones.empty() || !audio_output().running())
        return false;
    constexpr int frames_per_ms = velk_audio_tone::frame_rate / 1000;
    for (const sweep_tone& tone : tones)
        new velk_audio_tone(tone.frequency, tone.start_ms * frames_per_ms, tone.length_ms * frames_per_ms,
                            tone.gains);  // owned by the mixer from here on
    return true;
}
