// The speech keys of the input line (rows of the client's key table, app/client_key_chords.h):
// Ctrl+Shift+S speech on/off (the menu item's accelerator, which
// the input line would otherwise take for Ctrl+S, freeze), Ctrl+Shift+A the action buttons and
// Ctrl+Shift+L the status lines (where the ship is, who is controlled). Key codes as the input line
// receives them (capital letters).
#pragma once

#include <functional>

class game_speech;

// True when the key was one of them (and was acted on).
bool run_speech_key(game_speech& speech, const std::function<void()>& switch_speech, int key_code, bool ctrl,
                    bool alt, bool shift);
