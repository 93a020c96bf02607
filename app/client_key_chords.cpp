/*
 * Builds the client's key table once and answers every question about it: the help lines, the name
 * each row shows, which row a key press carries out, and whether a binding name is reserved.
 * make_chords fills the table through small helpers: row sets modifiers and keys, action_row
 * attaches an action, speech_row makes a reserved Ctrl+Shift action, and reserved_row marks a row
 * reserved. client_key_chords keeps the table in a function-local static, so each lookup walks the
 * same rows in help order and can hand out pointers into it. Every name is built by
 * key_chord_name, so the help, the lookups and the reservation check compare the same strings.
 */
#include "app/client_key_chords.h"

#include <algorithm>

#include "scripting/key_bindings.h"

namespace {

// second and between default to null, so a one-key row shows one name, and a two-key row joins its
// names with " / " unless between is given.
client_key_chord row(bool ctrl, bool alt, bool shift, const char* key, const char* does,
                     const char* second = nullptr, const char* between = nullptr) {
    client_key_chord chord;
    chord.ctrl = ctrl;
    chord.alt = alt;
    chord.shift = shift;
    chord.key = key;
    chord.second = second;
    chord.between = between;
    chord.does = does;
    return chord;
}

// No key, so the row never matches a key press or a reservation, and client_key_chord_name shows
// the label instead.
client_key_chord labelled(const char* label, const char* does) {
    client_key_chord chord;
    chord.label = label;
    chord.does = does;
    return chord;
}

// Always Ctrl+Shift with an action, and reserved, so a player's binding can never take these
// chords.
client_key_chord speech_row(const char* key, client_key_action action, const char* does) {
    client_key_chord chord = row(true, false, true, key, does);
    chord.action = action;
    chord.reserved = true;
    return chord;
}

// shift_too lets the row match with Shift down as well. For example, the Ctrl+Tab row below also
// matches Ctrl+Shift+Tab, and its action reads Shift itself to go back a tab.
client_key_chord action_row(client_key_chord chord, client_key_action action, bool shift_too = false) {
    chord.action = action;
    chord.shift_too = shift_too;
    return chord;
}

client_key_chord reserved_row(client_key_chord chord) {
    chord.reserved = true;
    return chord;
}

// Row order is both the help's order and the lookup order, and the first matching row wins. Ctrl+S
// (freeze_text) and Ctrl+Shift+S (speech_switch) differ only by Shift, so they stay distinct. The
// Ctrl+R row is reserved but has no action, so the lookup skips it while reserved_client_chord
// still finds it.
std::vector<client_key_chord> make_chords() {
    // The single letters keep each row's three modifier columns readable; _ marks a modifier that
    // is off.
    constexpr bool C = true, A = true, S = true, _ = false;
    return {
        row(_, _, _, "PageUp", "lock and scroll the screen (any other key to unlock)", "PageDown"),
        row(_, _, _, "Escape",
            "erase current line; elsewhere in the window: keyboard back to the input line"),
        action_row(row(C, _, _, "D", "(break) erase current line and stop all aliases"),
                   client_key_action::break_line),
        action_row(row(C, _, _, "\\", "(abort) erase current line and stop all aliases"),
                   client_key_action::abort_line),
        action_row(row(C, _, _, "K", "erase/kill current line"), client_key_action::kill_line),
        action_row(row(C, _, _, "S", "freeze screen scrolling"), client_key_action::freeze_text),
        action_row(row(C, _, _, "Z", "freeze screen scrolling"), client_key_action::freeze_text),
        action_row(row(C, _, _, "Q", "unfreeze screen scrolling"), client_key_action::unfreeze_text),
        row(C, _, _, "-", "decrease font size (for this session; Themes / Smaller Font keeps it)"),
        row(C, _, _, "=", "increase font size (for this session; Themes / Bigger Font keeps it)"),
        row(C, _, _, "[", "decrease main scanner window size"),
        row(C, _, _, "]", "increase main scanner window size"),
        row(C, _, _, "{", "decrease input window size"),
        row(C, _, _, "}", "increase input window size"),
        row(C, _, S, "1", "quick enable/disable of various features", "9", " to "),
        action_row(row(C, _, _, "F", "find in the main text (again: in the channel tab)"),
                   client_key_action::find_text),
        speech_row("S", client_key_action::speech_switch,
                   "speech on/off (Preferences / Speak Incoming Text)"),
        speech_row("A", client_key_action::speak_action_buttons, "speak the action buttons"),
        speech_row("L", client_key_action::speak_status, "speak where you are and what you control"),
        speech_row("R", client_key_action::jump_to_scanner,
                   "keyboard to the scanner list: what is around you, nearest first"),
        speech_row("N", client_key_action::speak_nearest, "speak the nearest planet and the nearest star"),
        speech_row("W", client_key_action::speak_changes,
                   "what changed since the last press, in one sentence"),
        speech_row("P", client_key_action::sweep,
                   "sweep: a tone per thing in the scanner list, left to right, higher the nearer"),
        action_row(row(C, _, _, "Tab", "next channel tab (with Shift: the one before)"),
                   client_key_action::next_channel_tab, true),
        action_row(row(C, _, _, "End", "back to the newest text (closes the split view)"),
                   client_key_action::to_newest_text),
        action_row(row(C, _, _, "C", "copy the selected text (with nothing selected: break)"),
                   client_key_action::copy_or_break),
        action_row(row(C, _, _, "V", "paste into the input line"), client_key_action::paste),
        labelled("Number pad",
                 "walk: 8 north, 2 south, 4 west, 6 east, 7 9 1 3 diagonals,\n"
                 "5 scan, - down, + up (Preferences / Move Using Number Pad)"),
        row(_, _, _, "Up", "look through previous commands", "Down"),
        reserved_row(row(C, _, _, "R",
                         "search previous commands as you type (again: older);\n"
                         "Enter takes the command, Escape gives back what you typed")),
        row(_, _, _, "F6",
            "keyboard to the next part of the window: input line, game text,\n"
            "game tabs, star map, scanner list, action buttons, answer, control change,\n"
            "channel tabs\n"
            "(F6 no longer sends \"f06\"; Ctrl+F6 still sends \"cf06\")"),
        row(_, _, S, "F6", "keyboard to the part before"),
        labelled("Arrows", "move inside that part; Enter or Space presses the button or tab"),
        labelled("Star map", "arrows move the selected cell, Enter sets a course there, + and - zoom"),
        labelled("Scanner list",
                 "Up / Down: the nearer / farther thing, Home / End, Right: its details,\n"
                 "Left: say it again, Enter: course to it (dock at the starport orbited)"),
        row(C, A, _, "Up", "move the divider between the game area and the text up / down", "Down"),
        row(_, A, _, "Up", "review the game text (in the channel tabs: the channel's): line before / after",
            "Down"),
        row(_, A, _, "Home", "review: first / last line", "End"),
        row(_, A, _, "Left", "review: word before / after", "Right"),
        row(_, A, S, "Left", "review: character before / after", "Right"),
        row(_, A, S, "Delete", "review: where am I (\"Line N of M\")"),
        row(_, A, _, "Insert", "review: copy the reviewed line into the input line"),
    };
}

}  // namespace

// Built on the first call and kept for the life of the program, so the pointers
// client_key_action_of returns never dangle.
const std::vector<client_key_chord>& client_key_chords() {
    static const std::vector<client_key_chord> chords = make_chords();
    return chords;
}

// Both names carry the same modifiers, joined by between or " / ". The "1" row, for example, gives
// the Ctrl+Shift name of "1", then " to ", then the Ctrl+Shift name of "9".
std::string client_key_chord_name(const client_key_chord& chord) {
    // A labelled row, or a row with neither a key nor a label, which gives an empty name.
    if (chord.key == nullptr)
        return chord.label != nullptr ? chord.label : "";
    std::string name = key_chord_name(chord.ctrl, chord.alt, chord.shift, chord.key);
    if (chord.second != nullptr)
        name += std::string(chord.between != nullptr ? chord.between : " / ") +
                key_chord_name(chord.ctrl, chord.alt, chord.shift, chord.second);
    return name;
}

// Only printable ASCII other than space (33 to 126) becomes a one-character name: 'D' (68) becomes
// "D". Keys like Tab or End must use the string overload. The table holds capitals, so a
// lower-case code finds nothing.
const client_key_chord* client_key_action_of(int key_code, bool ctrl, bool alt, bool shift) {
    if (key_code <= 32 || key_code >= 127)
        return nullptr;
    return client_key_action_of(std::string(1, static_cast<char>(key_code)), ctrl, alt, shift);
}

// A row is skipped when it has no action or when Ctrl or Alt differ. Shift must match exactly
// unless the row has shift_too and Shift is down. For Ctrl+Shift+S, the freeze row fails on Shift,
// and the "S" speech row matches. Either of a row's two keys can match.
const client_key_chord* client_key_action_of(const std::string& key, bool ctrl, bool alt, bool shift) {
    // An empty name matches no row and returns null.
    if (key.empty())
        return nullptr;
    for (const client_key_chord& chord : client_key_chords()) {
        if (chord.action == client_key_action::none || chord.ctrl != ctrl || chord.alt != alt ||
            (chord.shift != shift && !(chord.shift_too && shift)))
            continue;
        if ((chord.key != nullptr && key == chord.key) || (chord.second != nullptr && key == chord.second))
            return &chord;
    }
    return nullptr;
}

// Only each reserved row's first key is checked, and the name must be written exactly as
// key_chord_name writes it.
bool reserved_client_chord(const std::string& name) {
    for (const client_key_chord& chord : client_key_chords())
        if (chord.reserved && chord.key != nullptr &&
            key_chord_name(chord.ctrl, chord.alt, chord.shift, chord.key) == name)
            return true;
    return false;
}

// Each line is a line end, the name padded to 18 characters (or given just one space when it is
// longer), then "- " and the description. A 10-character name is padded to 18, and a 20-character
// name becomes 21.
std::vector<std::string> client_key_help_lines() {
    constexpr size_t column = 18;
    std::vector<std::string> lines;
    for (const client_key_chord& chord : client_key_chords()) {
        std::string name = client_key_chord_name(chord);
        name.resize(std::max(name.size() + 1, column), ' ');
        std::string line = "\n" + name + "- ";
        for (const char* c = chord.does; *c != '\0'; ++c) {
            // A continuation is indented by column + 2 = 20 spaces, so it lines up under the text
            // after "- " for any name up to 17 characters.
            if (*c == '\n')
                line += "\n" + std::string(column + 2, ' ');
            else
                line += *c;
        }
        lines.push_back(line);
    }
    return lines;
}
