#include "app/keyboard_speech.h"

#include "app/speech_wiring.h"

void speak_key_answer(speech_wiring& speech, const std::string& text) {
    if (!speech.enabled() || text.empty())
        return;
    // What was being read is stale once the player asks for something else.
    speech.output().cancel();
    speech.output().say(text, speech_priority::important);
}
