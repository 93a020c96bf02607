#include "speech/speech_settings.h"

#include <algorithm>

speech_settings clamped(const speech_settings& settings) {
    speech_settings out = settings;
    out.rate = std::clamp(out.rate, -100, 100);
    out.pitch = std::clamp(out.pitch, -100, 100);
    out.volume = std::clamp(out.volume, -100, 100);
    out.backlog_limit = std::clamp(out.backlog_limit, 1, 1000);
    out.answer_lines = std::clamp(out.answer_lines, 0, 1000);
    return out;
}

namespace {
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
bool contains_folded(std::string_view text, std::string_view part) {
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

std::string speech_sample_line(const speech_settings& before, const speech_settings& after) {
    std::string line;
    auto add = [&line](const char* name, const std::string& value) {
        line += line.empty() ? std::string(1, char(name[0] - 'a' + 'A')) + (name + 1) : ", " + std::string(name);
        line += " " + value;
    };
    if (after.rate != before.rate)
        add("rate", std::to_string(after.rate));
    if (after.pitch != before.pitch)
        add("pitch", std::to_string(after.pitch));
    if (after.volume != before.volume)
        add("volume", std::to_string(after.volume));
    if (after.voice != before.voice)
        add("voice", after.voice.empty() ? std::string("server default") : after.voice);
    return line;
}
