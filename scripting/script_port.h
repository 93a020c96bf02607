#pragma once
// What the scripting core needs from the shell: sending a command to the game, showing a line in the
// main text window or a tab of its own, playing a soundpack sound by name, and speaking a text. Highlights and gags are
// not calls: they come back from scripting_core::process_line for the line being shown.

#include <cstdint>
#include <string>

class script_port {
  public:
    virtual ~script_port() = default;
    virtual void send(const std::string& command) = 0;
    // `rgb` is 0xRRGGBB, or no_colour for the window's normal text colour.
    virtual void echo(const std::string& text, uint32_t rgb) = 0;
    virtual void play_sound(const std::string& name) = 0;
    virtual void speak(const std::string& text) = 0;
    // A line for the named tab beside the channel tabs (made on first use), read there as a channel
    // line is; `speak`: spoken as a channel line (a copy of a line shown anyway is not).
    virtual void echo_to(const std::string& tab, const std::string& text, bool speak) {}
    // Spoken at once, cutting into what is being said, and never dropped in a flood
    // (qv.speak(text, {urgent = true})); a port without urgent speech speaks it as any other.
    virtual void speak_urgent(const std::string& text) { speak(text); }
    // A desktop notice (a trigger's "notify", qv.notify): the shell raises it only while its window is
    // in the background, and not too often; a port without notices ignores it.
    virtual void notify(const std::string& text) {}
    // The scripts' status lines changed (qv.status): the shell shows them anew.
    virtual void status_lines_changed() {}

    static constexpr uint32_t no_colour = 0xffffffffu;
};
