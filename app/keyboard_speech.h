// What a key answers (a review move's line, word or character, a region's name, a button's label)
// goes to speech when speech is on, cutting into what is being read, as a screen reader's answer does.
#pragma once

#include <string>

class speech_wiring;

void speak_key_answer(speech_wiring& speech, const std::string& text);
