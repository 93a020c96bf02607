// Which Ctrl and Alt combinations are the player's to bind: letters and digits with Ctrl, Alt or both
// (Shift may be added), once the client's own keys have had their turn. The chords the client's key
// table reserves (Ctrl+Shift+S, A and L: speech) are its own whether or not something else handles
// them first.
#pragma once

#include <string>

// The binding's name for a key press ("Ctrl+K", "Alt+1", "Ctrl+Alt+Shift+X"), or "" when the key is
// not one players bind this way. `key_code` is the key's upper-case letter or digit code (as the
// toolkit reports key presses); anything else is not a player key.
std::string player_key_name(int key_code, bool ctrl, bool alt, bool shift);
