// Desktop notifications for what happens while the player is in another window: a trigger's or a
// script's notice, and the game's bell when the character asks for it. Only while the main window is
// not the active one (in front of the player they would only repeat the text), and at most one every
// few seconds: those in between are counted and the next says how many it stands for. Toolkit-free;
// the window raises them through desktop_notice_port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class desktop_notice_port {
  public:
    virtual ~desktop_notice_port() = default;
    virtual void show_desktop_notice(const std::string& text) = 0;
};

class desktop_notices {
  public:
    // One notice at most in this long; a burst of matches is one notice, not a stack of them.
    static constexpr uint64_t min_gap_ms = 5000;
    // A notice's text is cut (at a character) to this many bytes.
    static constexpr size_t max_text_bytes = 240;

    void set_port(desktop_notice_port* port) { port_ = port; }
    // The main window became the active one (or stopped being it). A window starts active: nothing
    // is raised until the toolkit says the player went elsewhere.
    void set_window_active(bool active);
    bool window_active() const { return active_; }

    // Raises `text` unless the window is active or a notice went up less than min_gap_ms ago (then it
    // is counted: the next notice ends in "(and N more)"). True when raised.
    bool notify(std::string_view text, uint64_t now_ms);

    // The text a notice shows: control characters and colour codes gone, blanks collapsed, cut at a
    // character to max_text_bytes.
    static std::string notice_text(std::string_view text);

  private:
    desktop_notice_port* port_ = nullptr;
    bool active_ = true;
    bool raised_any_ = false;
    uint64_t last_raised_ms_ = 0;
    int held_back_ = 0;
};
