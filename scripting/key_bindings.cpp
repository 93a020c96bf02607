/*
 * Normalises key names into one form and keeps a map of bindings keyed by it. normalise_key_name
 * strips leading modifier words, normalises the key part and rebuilds the name through
 * key_chord_name; bind, unbind, find and find_any all pass their argument through it, so a name
 * that is no key finds nothing. A script binding's Lua reference is handed back through `released`
 * when the binding is replaced or removed.
 */
#include "scripting/key_bindings.h"

#include <strings.h>

#include <cctype>

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The key part: one printable character, F1..F24, KP_0..KP_9 and the keypad names, or a named key.
std::string normalise_key(const std::string& key) {
    // One printable character is upper-cased: "k" becomes "K".
    if (key.size() == 1 && isgraph(static_cast<unsigned char>(key[0])))
        return upper(key);
    const std::string up = upper(key);
    // "f5" becomes "F5"; "F05" reads as 5 and also gives "F5"; "F0" and "F25" give "".
    if (up.size() >= 2 && up[0] == 'F' && up.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = atoi(up.c_str() + 1);
        return n >= 1 && n <= 24 ? "F" + std::to_string(n) : "";
    }
    if (up.rfind("KP_", 0) == 0) {
        static const char* keypad[] = {"ADD", "SUBTRACT", "MULTIPLY", "DIVIDE", "DECIMAL", "ENTER"};
        const std::string rest = up.substr(3);
        if (rest.size() == 1 && isdigit(static_cast<unsigned char>(rest[0])))
            return "KP_" + rest;
        for (const char* k : keypad)
            if (rest == k)
                return "KP_" + rest;
        return "";
    }
    static const char* named[] = {"Escape",   "Tab",    "Space", "Enter", "Backspace",
                                  "Insert",   "Delete", "Home",  "End",   "PageUp",
                                  "PageDown", "Up",     "Down",  "Left",  "Right"};
    // Matched case-blind but returned as listed: "pageup" becomes "PageUp".
    for (const char* n : named)
        if (strcasecmp(key.c_str(), n) == 0)
            return n;
    return "";
}

}  // namespace

std::string normalise_key_name(const std::string& name) {
    bool ctrl = false, alt = false, shift = false;
    std::string rest = name;
    while (true) {
        const size_t plus = rest.find('+');
        // Stopping when nothing follows the '+' lets '+' itself be the key: "Ctrl++" reads Ctrl,
        // then the key "+". Modifiers come out in one order, so "shift+ctrl+k" gives
        // "Ctrl+Shift+K".
        if (plus == std::string::npos || plus + 1 >= rest.size())
            break;
        const std::string mod = upper(rest.substr(0, plus));
        if (mod == "CTRL" || mod == "CONTROL")
            ctrl = true;
        else if (mod == "ALT")
            alt = true;
        else if (mod == "SHIFT")
            shift = true;
        else
            return "";
        rest = rest.substr(plus + 1);
    }
    const std::string key = normalise_key(rest);
    if (key.empty())
        return "";
    return key_chord_name(ctrl, alt, shift, key);
}

std::string key_chord_name(bool ctrl, bool alt, bool shift, const std::string& key) {
    return std::string(ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + (shift ? "Shift+" : "") + key;
}

bool key_bindings::bind(const std::string& key, const std::string& send, int lua_ref, bool from_script,
                        std::string* error, std::vector<int>* released) {
    const std::string name = normalise_key_name(key);
    if (name.empty()) {
        if (error)
            *error = "'" + key + "' is not a key name";
        return false;
    }
    auto old = bindings_.find(name);
    if (old != bindings_.end()) {
        // A script cannot replace a player's binding, but a player's bind replaces a script's.
        if (from_script && !old->second.from_script) {
            if (error)
                *error = "the player bound " + name + "; a script does not replace it";
            return false;
        }
        // A reference of 0 means no Lua function, so nothing is released.
        if (old->second.lua_ref && released)
            released->push_back(old->second.lua_ref);
    }
    // A fresh key_binding starts enabled, so rebinding a disabled key turns it back on.
    bindings_[name] = key_binding{name, send, lua_ref, from_script};
    return true;
}

bool key_bindings::unbind(const std::string& key) {
    return bindings_.erase(normalise_key_name(key)) > 0;
}

void key_bindings::remove_script_owned(std::vector<int>* released) {
    // Only script-owned bindings are erased; each one with a Lua reference reports it.
    std::erase_if(bindings_, [&](const auto& entry) {
        if (entry.second.from_script && entry.second.lua_ref && released)
            released->push_back(entry.second.lua_ref);
        return entry.second.from_script;
    });
}

const key_binding* key_bindings::find(const std::string& key) const {
    auto it = bindings_.find(normalise_key_name(key));
    // Disabled bindings are hidden from find but still reached by find_any.
    return it == bindings_.end() || !it->second.enabled ? nullptr : &it->second;
}

key_binding* key_bindings::find_any(const std::string& key) {
    auto it = bindings_.find(normalise_key_name(key));
    return it == bindings_.end() ? nullptr : &it->second;
}
