/*
 * Derives the voices lines are spoken in from speech_settings. clamped bounds every number,
 * voice_for lays a kind's own rate, pitch and name over the general voice, and speech_sample_line
 * compares the voices before and after a change to build a short line naming what changed.
 * voices_matching filters voice names by a substring whose letter case is ignored.
 */
#include "speech/speech_settings.h"

#include <algorithm>

speech_settings clamped(const speech_settings& settings) {
    speech_settings out = settings;
    out.rate = std::clamp(out.rate, -100, 100);
    out.pitch = std::clamp(out.pitch, -100, 100);
    out.volume = std::clamp(out.volume, -100, 100);
    out.backlog_limit = std::clamp(out.backlog_limit, 1, 1000);
    out.answer_lines = std::clamp(out.answer_lines, 0, 1000);
    // Kind voices carry no volume of their own, so only their rate and pitch are bounded, and only
    // when set.
    for (speech_kind_voice& own : out.kind_voices) {
        if (own.rate)
            own.rate = std::clamp(*own.rate, -100, 100);
        if (own.pitch)
            own.pitch = std::clamp(*own.pitch, -100, 100);
    }
    return out;
}

speech_voice voice_for(const speech_settings& settings, speech_kind kind) {
    speech_voice voice{settings.rate, settings.pitch, settings.volume, settings.voice};
    if (kind == speech_kind::general)
        return voice;
    // Indexed by the enum's value; the general kind returned above, so its entry is never read.
    const speech_kind_voice& own = settings.kind_voices[size_t(kind)];
    voice.rate = own.rate.value_or(voice.rate);
    voice.pitch = own.pitch.value_or(voice.pitch);
    // An empty own name keeps the general voice's name.
    if (!own.voice.empty())
        voice.name = own.voice;
    return voice;
}

const char* speech_kind_name(speech_kind kind) {
    switch (kind) {
        case speech_kind::game:
            return "game text";
        case speech_kind::channel:
            return "channel lines";
        case speech_kind::notice:
            return "notices";
        case speech_kind::alert:
            return "alerts";
        case speech_kind::general:
            break;
    }
    return "all speech";
}

namespace {
char lower(char c) {
    // Folds ASCII letters only; other bytes are compared as they are.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
bool contains_folded(std::string_view text, std::string_view part) {
    // An empty part matches at the start of any text, so an empty filter keeps the first `limit`
    // voices.
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return lower(a) == lower(b); }) != text.end();
}
}  // namespace

std::vector<std::string> voices_matching(const std::vector<std::string>& voices, std::string_view filter,
                                         size_t limit) {
    std::vector<std::string> found;
    for (const std::string& voice : voices) {
        if (found.size() >= limit)
            break;
        if (contains_folded(voice, filter))
            found.push_back(voice);
    }
    return found;
}

std::string speech_sample_line(const speech_settings& before_settings, const speech_settings& after_settings,
                               speech_kind kind) {
    const speech_voice before = voice_for(before_settings, kind);
    const speech_voice after = voice_for(after_settings, kind);
    std::string line;
    auto add = [&line](const char* name, const std::string& value) {
        // The first name gets its first letter upper-cased and later ones follow a comma: rate 40
        // and volume 80 changed give "Rate 40, volume 80".
        line += line.empty() ? std::string(1, char(name[0] - 'a' + 'A')) + (name + 1) : ", " + std::string(name);
        line += " " + value;
    };
    if (after.rate != before.rate)
        add("rate", std::to_string(after.rate));
    if (after.pitch != before.pitch)
        add("pitch", std::to_string(after.pitch));
    if (after.volume != before.volume)
        add("volume", std::to_string(after.volume));
    if (after.name != before.name)
        add("voice", after.name.empty() ? std::string("server default") : after.name);
    // Empty when nothing changed, so a caller can skip speaking it.
    if (line.empty() || kind == speech_kind::general)
        return line;
    std::string named = speech_kind_name(kind);
    named[0] = char(named[0] - 'a' + 'A');
    // The line always begins with the upper-case letter add gave it, so it is lowered here: alerts
    // with "Rate 40" becomes "Alerts: rate 40".
    line[0] = char(line[0] - 'A' + 'a');
    return named + ": " + line;
}
