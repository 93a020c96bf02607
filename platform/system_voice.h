#pragma once
// The operating system's own speech synthesiser, for players without a screen reader: SAPI 5 on
// Windows. The POSIX edition has none (the Linux desktop's speech-dispatcher is spoken to by the
// speech layer itself), so there open() fails and says so.
//
// Any thread may call; each call is short (speech is asynchronous). The ended function runs on a
// thread of the voice's own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class platform_system_voice {
  public:
    // Called when the text last handed to speak() has been spoken or purged.
    using ended_function = std::function<void()>;

    // Null with the reason in `why` when the system offers no voice.
    static std::unique_ptr<platform_system_voice> open(ended_function ended, std::string* why);
    ~platform_system_voice();
    platform_system_voice(const platform_system_voice&) = delete;
    platform_system_voice& operator=(const platform_system_voice&) = delete;

    // Starts speaking `utf8` (plain text, never markup) after what is being spoken, or at once,
    // cutting that off, when `cut_in`. False with the reason when the synthesiser refused.
    bool speak(const std::string& utf8, bool cut_in, std::string* why);
    // Silences the voice and forgets everything handed to it.
    bool stop(std::string* why);
    // In the system's own scales: rate -10 (slowest) to 10, volume 0 to 100.
    bool set_rate_and_volume(int rate, int volume, std::string* why);
    // Chooses the installed voice of that name; false (the voice unchanged) when there is none.
    bool select_voice(const std::string& name, std::string* why);
    // The installed voices' names (none where there is no system voice).
    static std::vector<std::string> voice_names();

    struct state;

  private:
    explicit platform_system_voice(std::unique_ptr<state> s);
    std::unique_ptr<state> state_;
};
