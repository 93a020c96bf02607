#pragma once
// The events scripts may listen for with qv.on, in one table: qv.on refuses any other name, and the
// core paces the ones that can come in floods or be caused by their own handlers.

#include <string_view>

struct script_event_kind {
    const char* name;
    // What the handler's second and third arguments are, for the player's reference.
    const char* arguments;
    // A handler of a paced event that runs more often than the triggers' loop limit in one second is
    // switched off, as a trigger that feeds itself is: the game's text, a channel, sounds and speech
    // can come in floods, and a handler can cause its own event (speaking in "speech_said").
    bool paced;
};

inline constexpr script_event_kind script_event_kinds[] = {
    {"connected", "", false},
    {"disconnected", "", false},
    {"logged_in", "the character's name", false},
    {"location_changed", "", false},
    {"control_changed", "", false},
    {"ship_position", "", false},
    {"prompt", "the prompt's plain text", true},
    {"received_line", "the line's plain text", true},
    {"channel_line", "the channel, the text", true},
    {"sound_played", "the sound's name", true},
    {"speech_said", "the text", true},
    {"focus_in", "", false},
    {"focus_out", "", false},
};

// Null for a name that is no event.
inline const script_event_kind* find_script_event(std::string_view name) {
    for (const script_event_kind& kind : script_event_kinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}
