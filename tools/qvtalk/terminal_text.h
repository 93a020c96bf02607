#pragma once
// Game text for a terminal: passes ANSI colours through, rings the bell, and follows the server's
// in-band echo switch (255 254 1 off, 255 253 1 on) by turning the terminal's own echo off and on. The
// byte state survives between packets, so a sequence split over two packets still works.
#include <string>

class terminal_text {
  public:
    // Over standard input's terminal, when it is one.
    terminal_text();
    ~terminal_text();
    terminal_text(const terminal_text&) = delete;
    terminal_text& operator=(const terminal_text&) = delete;

    // Returns the printable bytes to write; switches echo as a side effect.
    std::string feed(const std::string& bytes);
    bool echo_is_off() const { return echo_off_; }
    // Puts the terminal back as it was (also done by the destructor).
    void restore();

  private:
    void set_echo(bool on);

    bool is_terminal_;
    bool echo_off_ = false;
    int state_ = 1;
    unsigned char command_ = 0;
};
