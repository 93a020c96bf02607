#include "app/speech_keys.h"

#include "app/game_speech.h"

bool run_speech_key(game_speech& speech, const std::function<void()>& switch_speech, int key_code, bool ctrl,
                    bool alt, bool shift) {
    if (!ctrl || !shift || alt)
        return false;
    switch (key_code) {
        case 'S':
            if (switch_speech)
                switch_speech();
            return true;
        case 'A':
            speech.speak_action_buttons();
            return true;
        case 'L':
            speech.speak_status_lines();
            return true;
        default:
            return false;
    }
}
