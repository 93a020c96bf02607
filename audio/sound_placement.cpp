#include "audio/sound_placement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float behind_gain = 0.7f;  // straight behind, against 1 straight ahead
constexpr float farthest_gain = 0.25f;

// -180 (exclusive) to 180: negative to the left.
double signed_bearing(double bearing) {
    double b = std::fmod(bearing, 360.0);
    if (b > 180)
        b -= 360;
    if (b <= -180)
        b += 360;
    return b;
}

}  // namespace

stereo_gains placed_gains(double bearing, double distance, double near, bool placement_on) {
    if (!placement_on || !std::isfinite(bearing) || !std::isfinite(distance))
        return {};
    const double b = signed_bearing(bearing) * pi / 180.0;
    // Pan from -1 (left) to 1 (right) along the equal-power curve, raised so that the centre plays
    // at full gain on both sides and capped at full gain: never louder than the sound itself.
    const double pan = std::sin(b);
    const double angle = (pan + 1) * pi / 4;
    // Ahead 1, behind behind_gain, in between along the cosine.
    const double front = behind_gain + (1 - behind_gain) * (std::cos(b) + 1) / 2;
    double soften = 1;
    if (near > 0 && distance > near)
        soften = std::max(double(farthest_gain), near / distance);
    const double scale = front * soften;
    const double left = std::min(1.0, std::sqrt(2.0) * std::cos(angle));
    const double right = std::min(1.0, std::sqrt(2.0) * std::sin(angle));
    return {float(left * scale), float(right * scale)};
}

std::vector<sweep_tone> plan_sweep(std::vector<sweep_thing> things, double near, int spacing_ms,
                                   int length_ms, size_t most) {
    things.erase(std::remove_if(things.begin(), things.end(),
                                [](const sweep_thing& t) {
                                    return !std::isfinite(t.bearing) || !std::isfinite(t.distance);
                                }),
                 things.end());
    if (things.size() > most) {
        std::nth_element(things.begin(), things.begin() + std::ptrdiff_t(most), things.end(),
                         [](const sweep_thing& a, const sweep_thing& b) { return a.distance < b.distance; });
        things.resize(most);
    }
    // Left to right: by the pan, behind-left (-180) first, round through ahead to behind-right.
    std::stable_sort(things.begin(), things.end(), [](const sweep_thing& a, const sweep_thing& b) {
        return signed_bearing(a.bearing) < signed_bearing(b.bearing);
    });
    std::vector<sweep_tone> tones;
    int at = 0;
    for (const sweep_thing& thing : things) {
        sweep_tone tone;
        tone.gains = placed_gains(thing.bearing, 0, near, true);  // the pitch tells the distance
        const double ratio = near > 0 && thing.distance > near ? thing.distance / near : 1.0;
        tone.frequency = std::max(200.0, 1200.0 / ratio);
        tone.start_ms = at;
        tone.length_ms = length_ms;
        tones.push_back(tone);
        at += spacing_ms;
    }
    return tones;
}
