/*
 * Looks a key chord up in the client's key table and carries out the speech actions. game_speech
 * itself answers the action-buttons and status-line keys, and the window's handlers run the other
 * speech actions. Line-editing actions are left to the input line by returning false.
 */
#include "app/speech_keys.h"

#include "app/client_key_chords.h"
#include "app/game_speech.h"

namespace {

// An empty handler is skipped, but its key still counts as taken and run_speech_key returns true.
void run(const std::function<void()>& handler) {
    if (handler)
        handler();
}

}  // namespace

bool run_speech_key(game_speech& speech, const speech_key_handlers& handlers, int key_code, bool ctrl,
                    bool alt, bool shift) {
    const client_key_chord* chord = client_key_action_of(key_code, ctrl, alt, shift);
    // Chords missing from the table are not speech keys, so the input line gets them.
    if (chord == nullptr)
        return false;
    switch (chord->action) {
        case client_key_action::speech_switch:
            run(handlers.switch_speech);
            return true;
        case client_key_action::speak_action_buttons:
            speech.speak_action_buttons();
            return true;
        case client_key_action::speak_status:
            speech.speak_status_lines();
            return true;
        case client_key_action::jump_to_scanner:
            run(handlers.jump_to_scanner);
            return true;
        case client_key_action::speak_nearest:
            run(handlers.speak_nearest);
            return true;
        case client_key_action::speak_changes:
            run(handlers.speak_changes);
            return true;
        case client_key_action::sweep:
            run(handlers.sweep);
            return true;
        case client_key_action::none:
        case client_key_action::break_line:
        case client_key_action::abort_line:
        case client_key_action::kill_line:
        case client_key_action::freeze_text:
        case client_key_action::unfreeze_text:
        case client_key_action::find_text:
        case client_key_action::next_channel_tab:
        case client_key_action::to_newest_text:
        case client_key_action::copy_or_break:
        case client_key_action::paste:
            break;  // the input line's
    }
    return false;
}

// The short form fills only switch_speech. Jump, nearest, changes and sweep are still claimed and
// return true, but they do nothing.
bool run_speech_key(game_speech& speech, const std::function<void()>& switch_speech, int key_code, bool ctrl,
                    bool alt, bool shift) {
    speech_key_handlers handlers;
    handlers.switch_speech = switch_speech;
    return run_speech_key(speech, handlers, key_code, ctrl, alt, shift);
}
