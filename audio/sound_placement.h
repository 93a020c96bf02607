#pragma once
// Sounds placed where their cause is, for the ear: a bearing relative to the ship's heading pans a
// sound between the speakers (equal power, so a sound keeps its loudness as it moves across), a
// sound behind is a little softer than one ahead, and distance softens it down to a floor that stays
// audible. The sweep plays one short tone per nearby thing from left to right, higher the nearer.

#include <cstddef>
#include <vector>

struct stereo_gains {
    float left = 1.0f;
    float right = 1.0f;
    bool operator==(const stereo_gains&) const = default;
};

// `bearing`: degrees clockwise from dead ahead (90 to the right, 180 behind); `distance` in any unit,
// `near` the distance at and under which nothing is softened. Placement off: both gains 1.
stereo_gains placed_gains(double bearing, double distance, double near, bool placement_on);

struct sweep_thing {
    double bearing = 0;   // as placed_gains
    double distance = 0;  // as placed_gains
};

struct sweep_tone {
    stereo_gains gains;
    double frequency =
        0;  // Hz: 1200 at `near` or nearer, falling by an octave each time the distance doubles, down to 200
    int start_ms = 0;  // from the sweep's start
    int length_ms = 0;
};

// One tone per thing, ordered from the leftmost to the rightmost (behind-left before ahead-left),
// each `spacing_ms` after the one before; at most `most` of them, the nearest kept.
std::vector<sweep_tone> plan_sweep(std::vector<sweep_thing> things, double near, int spacing_ms = 150,
                                   int length_ms = 90, size_t most = 12);
