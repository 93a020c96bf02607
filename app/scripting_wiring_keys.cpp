/*
 * Names a key press for player bindings: only a Ctrl or Alt chord on an upper-case letter or digit
 * qualifies, and a chord the client reserves yields "".
 */
#include "app/scripting_wiring_keys.h"

#include "app/client_key_chords.h"
#include "scripting/key_bindings.h"

std::string player_key_name(int key_code, bool ctrl, bool alt, bool shift) {
    const bool letter = key_code >= 'A' && key_code <= 'Z';
    const bool digit = key_code >= '0' && key_code <= '9';
    if ((!ctrl && !alt) || (!letter && !digit)) {
        return "";
    }
    std::string name = key_chord_name(ctrl, alt, shift, std::string(1, static_cast<char>(key_code)));
    return reserved_client_chord(name) ? "" : name;
}
