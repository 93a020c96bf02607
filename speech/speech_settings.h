#pragma once
// What the player chose about speech. The caller keeps it (the character configuration) and hands a
// copy to speech_policy::set_settings whenever it changes.

#include <string>
#include <string_view>
#include <vector>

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
};

// The same settings with every number inside its range (values read from a file may be anything).
speech_settings clamped(const speech_settings& settings);

// The voices whose names contain `filter` (letter case ignored), at most `limit` of them, in order.
std::vector<std::string> voices_matching(const std::vector<std::string>& voices, std::string_view filter,
                                         size_t limit);

// The short line spoken after the player changed how speech sounds, so that the change is heard at
// once: what changed and its new value ("Rate 40", "Pitch -10, volume 80", "Voice english").
// Empty when nothing that changes the sound changed.
std::string speech_sample_line(const speech_settings& before, const speech_settings& after);
