#include "speech/speech_settings.h"

#include <algorithm>

speech_settings clamped(const speech_settings& settings) {
    speech_settings out = settings;
    out.rate = std::clamp(out.rate, -100, 100);
    out.pitch = std::clamp(out.pitch, -100, 100);
    out.volume = std::clamp(out.volume, -100, 100);
    out.backlog_limit = std::clamp(out.backlog_limit, 1, 1000);
    return out;
}
