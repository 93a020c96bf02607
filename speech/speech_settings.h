#pragma once
// What the player chose about speech. The caller keeps it (the character configuration) and hands a
// copy to speech_policy::set_settings whenever it changes.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a line to speak is, for the voice it is spoken in. `general` is everything without a kind of
// its own (the switch's words, a key's answer, the skip line).
enum class speech_kind { general, game, channel, notice, alert };
constexpr size_t speech_kind_count = 5;

// A kind's own voice: each part left unset is the general voice's.
struct speech_kind_voice {
    std::optional<int> rate;
    std::optional<int> pitch;
    std::string voice;  // empty: the general voice's name

    bool operator==(const speech_kind_voice&) const = default;
};

// The voice as an engine is told it.
struct speech_voice {
    int rate = 0;
    int pitch = 0;
    int volume = 100;
    std::string name;  // empty: the server's default voice

    bool operator==(const speech_voice&) const = default;
};

struct speech_settings {
    bool enabled = false;
    // What is spoken, by kind.
    bool speak_game_text = true;
    bool speak_channels = true;
    bool speak_notices = true;
    bool speak_own_commands = false;  // the echo of the command the player typed
    bool interrupt_on_enter = true;   // a new command silences what is being spoken
    bool speak_alerts = true;         // the game's thresholds (fuel low, arrival, a ship in range)
    // Lines that may wait to be spoken; beyond it the oldest are dropped and one line says how many.
    int backlog_limit = 20;
    // Lines of the answer to a typed command that are spoken whatever follows them: a long answer
    // keeps its beginning, and the skip line stands for its middle.
    int answer_lines = 10;
    // Voice, in speech-dispatcher's ranges: -100 to 100 each (volume 100 is full).
    int rate = 0;
    int pitch = 0;
    int volume = 100;
    std::string voice;  // a synthesis voice's name; empty for the server's default
    // Game text, channel lines, notices and alerts may each sound different: indexed by speech_kind
    // (the general entry is never read; the fields above are the general voice).
    std::array<speech_kind_voice, speech_kind_count> kind_voices{};
};

// The voice a line of `kind` is spoken in: the general voice with the kind's own parts over it.
speech_voice voice_for(const speech_settings& settings, speech_kind kind);

// The name of a kind as the settings and the player see it ("game text", "alerts").
const char* speech_kind_name(speech_kind kind);

// The same settings with every number inside its range (values read from a file may be anything).
speech_settings clamped(const speech_settings& settings);

// The voices whose names contain `filter` (letter case ignored), at most `limit` of them, in order.
std::vector<std::string> voices_matching(const std::vector<std::string>& voices, std::string_view filter,
                                         size_t limit);

// The short line spoken after the player changed how speech sounds, so that the change is heard at
// once: what changed in `kind`'s voice and its new value ("Rate 40", "Pitch -10, volume 80", "Voice
// english"; for a kind "Alerts: rate 40"). Empty when nothing that changes its sound changed.
std::string speech_sample_line(const speech_settings& before, const speech_settings& after,
                               speech_kind kind = speech_kind::general);
