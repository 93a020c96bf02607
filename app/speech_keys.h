// The keys that speak the game half on request: Ctrl+Shift+A the action buttons, Ctrl+Shift+L the
// status lines (where the ship is, who is controlled). Key codes as the input line receives them
// (capital letters).
#pragma once

class game_speech;

// True when the key was one of them (and was spoken).
bool run_speech_key(game_speech& speech, int key_code, bool ctrl, bool alt, bool shift);
