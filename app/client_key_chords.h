// The client's own keys in one table: what the Keyboard Shortcuts help lists, what the speech keys
// carry out, and which chords a player's key binding can never take. Each chord is named by the one
// key-name function (key_chord_name, scripting/key_bindings.h).
#pragma once

#include <string>
#include <vector>

// What a row's key does when the table itself carries it out; none: the key has a handler of its own
// (the input line, the keyboard reach) and the row only names and describes it.
enum class client_key_action {
    none,
    speech_switch,
    speak_action_buttons,
    speak_status,
    jump_to_scanner,
    speak_nearest,
    speak_changes,
    sweep,
    // The input line's own keys.
    break_line,
    abort_line,
    kill_line,
    freeze_text,
    unfreeze_text,
    find_text,
    next_channel_tab,
    to_newest_text,
    copy_or_break,
    paste
};

struct client_key_chord {
    bool ctrl = false, alt = false, shift = false;
    // The key as key_chord_name writes it ("S", "F6", "Up"); null for a line that names no chord
    // (its label says what it is about).
    const char* key = nullptr;
    // A second key with the same modifiers shown on the same line ("PageUp / PageDown"), or null.
    const char* second = nullptr;
    // Between the two names: " / " unless given (" to " for a run of keys).
    const char* between = nullptr;
    const char* label = nullptr;
    // The help line's words; a "\n" continues them on the next line.
    const char* does = "";
    client_key_action action = client_key_action::none;
    // The client's whatever a player's binding says (other keys of the client only run first).
    bool reserved = false;
    // Carried out with Shift down too (the action reads Shift itself).
    bool shift_too = false;
};

// In the help's order.
const std::vector<client_key_chord>& client_key_chords();

// "Ctrl+Shift+S", "PageUp / PageDown", or the row's label.
std::string client_key_chord_name(const client_key_chord& chord);

// The row carried out by the table for a key press (key_code: the toolkit's code, capital letters),
// or null.
const client_key_chord* client_key_action_of(int key_code, bool ctrl, bool alt, bool shift);
// The same for a key given by its name as key_chord_name writes it ("D", "Tab", "End").
const client_key_chord* client_key_action_of(const std::string& key, bool ctrl, bool alt, bool shift);

// True when a binding's normalised name is a chord the client keeps for itself.
bool reserved_client_chord(const std::string& name);

// The help lines, each beginning with a line end, the name padded to one column.
std::vector<std::string> client_key_help_lines();
