#pragma once
// speech_engine over the system's own synthesiser (platform/system_voice.h: SAPI 5 on Windows), for
// players without a screen reader. Lines are spoken asynchronously; the end of each comes back as the
// finished signal. An urgent line cuts off what is being spoken; cancel purges everything.

#include <memory>

#include "platform/system_voice.h"
#include "speech/speech_engine.h"

// speech_voice's scales (speech-dispatcher's, -100 to 100) in the system voice's: rate -10 to 10,
// volume 0 to 100.
int system_voice_rate(int rate);
int system_voice_volume(int volume);

class system_voice_engine : public speech_engine {
  public:
    bool connect(std::string* why) override;
    void disconnect() override;
    bool speak(const std::string& text, speech_priority priority) override;
    bool cancel() override;
    bool set_voice(const speech_voice& voice) override;
    std::vector<std::string> list_voices() override;

  private:
    std::unique_ptr<platform_system_voice> voice_;
};
