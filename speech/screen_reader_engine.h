#pragma once
// speech_engine that hands each line to the player's own screen reader (platform/screen_reader.h: a
// UI Automation notification on Windows), which speaks it in the player's voice and settings and
// shows it in braille. The reader keeps its own queue and says nothing of a line's end, so a line is
// finished once handed over; an urgent line asks the reader to stop what it says first. Voice,
// rate and volume are the reader's, so set_voice changes nothing and there is no voice list; the
// reader's own key silences it.

#include <memory>

#include "platform/screen_reader.h"
#include "speech/speech_engine.h"

class screen_reader_engine : public speech_engine {
  public:
    bool connect(std::string* why) override;
    void disconnect() override;
    bool speak(const std::string& text, speech_priority priority) override;
    bool cancel() override;
    bool set_voice(const speech_voice& voice) override;
    std::vector<std::string> list_voices() override;

  private:
    std::unique_ptr<platform_screen_reader> reader_;
};
