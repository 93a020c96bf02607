// The speech keys of the input line (rows of the client's key table, app/client_key_chords.h):
// Ctrl+Shift+S speech on/off (the menu item's accelerator, which
// the input line would otherwise take for Ctrl+S, freeze), Ctrl+Shift+A the action buttons and
// Ctrl+Shift+L the status lines (where the ship is, who is controlled), Ctrl+Shift+R the scanner
// list, Ctrl+Shift+N the nearest planet and star, Ctrl+Shift+W what changed. Key codes as the input line
// receives them (capital letters).
#pragma once

#include <functional>

class game_speech;

// What the window carries out for the keys that reach beyond the game's speech (each may be empty).
struct speech_key_handlers {
    std::function<void()> switch_speech;
    std::function<void()> jump_to_scanner;  // Ctrl+Shift+R
    std::function<void()> speak_nearest;    // Ctrl+Shift+N
    std::function<void()> speak_changes;    // Ctrl+Shift+W
    std::function<void()> sweep;            // Ctrl+Shift+P
};

// True when the key was one of them (and was acted on).
bool run_speech_key(game_speech& speech, const speech_key_handlers& handlers, int key_code, bool ctrl,
                    bool alt, bool shift);
bool run_speech_key(game_speech& speech, const std::function<void()>& switch_speech, int key_code, bool ctrl,
                    bool alt, bool shift);
