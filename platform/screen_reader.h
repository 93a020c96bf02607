#pragma once
// Hands text to the player's own screen reader, which speaks it (and shows it in braille) in the
// player's voice and settings. On Windows this is a UI Automation notification event, which NVDA,
// JAWS and Narrator announce; the function appeared in Windows 10 (version 1709) and is looked up
// when opened, so older systems still start and are told it is missing. The POSIX edition has no
// such path here (the Linux desktop's readers listen to speech-dispatcher), so open() fails.
//
// No reader running is no error: the announcement simply has no listener.

#include <memory>
#include <string>

class platform_screen_reader {
  public:
    // Null with the reason in `why` when the system has no way to reach a screen reader.
    static std::unique_ptr<platform_screen_reader> open(std::string* why);
    ~platform_screen_reader();
    platform_screen_reader(const platform_screen_reader&) = delete;
    platform_screen_reader& operator=(const platform_screen_reader&) = delete;

    // The window the announcements come from (an HWND on Windows; readers announce what the
    // focused application says). Null: the program's foreground window, found at each announcement.
    static void set_window(void* native_window);

    // Announces `utf8`; `cut_in` asks the reader to stop what it is saying first. False with the
    // reason only when the system refused the announcement.
    bool announce(const std::string& utf8, bool cut_in, std::string* why);
    // A screen reader (or another assistive program) is listening at the moment.
    bool reader_listening() const;

    struct state;

  private:
    explicit platform_screen_reader(std::unique_ptr<state> s);
    std::unique_ptr<state> state_;
};
