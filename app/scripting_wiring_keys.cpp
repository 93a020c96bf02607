#include "app/scripting_wiring_keys.h"

std::string player_key_name(int key_code, bool ctrl, bool alt, bool shift) {
    const bool letter = key_code >= 'A' && key_code <= 'Z';
    const bool digit = key_code >= '0' && key_code <= '9';
    if ((!ctrl && !alt) || (!letter && !digit)) {
        return "";
    }
    if (ctrl && shift && !alt && (key_code == 'S' || key_code == 'A' || key_code == 'L')) {
        return "";
    }
    std::string name = std::string(ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + (shift ? "Shift+" : "");
    return name + static_cast<char>(key_code);
}
