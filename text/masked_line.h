// The input line while the game has echo off (a password). The secret is kept here and the line shows
// one '*' a character: what the toolkit's text holds is what a screen reader, the clipboard or a
// screenshot can reach, so the secret itself is never put there.
#pragma once

#include <string>
#include <string_view>

class masked_line {
  public:
    // Adds typed or pasted UTF-8 text at the end (a password has no caret inside it). Line ends are
    // dropped: Enter sends the line.
    void append(std::string_view utf8);
    // Backspace: the last character goes.
    void remove_last_character();
    void clear() { secret_.clear(); }
    void set(std::string_view utf8) {
        clear();
        append(utf8);
    }

    const std::string& secret() const { return secret_; }
    // One '*' for each character of the secret.
    std::string shown() const;

  private:
    std::string secret_;
};
