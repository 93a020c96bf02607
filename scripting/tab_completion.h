#pragma once
// Tab completion: words seen recently in received text and in the command history; Tab completes
// the word before the cursor (at the end of the line) with the most recent word that starts with it,
// and each further Tab cycles to the next older one, back to what was typed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class tab_completion {
  public:
    // How much recent text (received and typed) the words come from.
    static constexpr size_t kept_bytes = 256 * 1024;
    static constexpr size_t min_word_length = 3;

    void add_received_text(const std::string& text);
    void add_history(const std::string& command);

    // The line after one Tab. Consecutive calls whose `line` is the previous result cycle; any other
    // line starts afresh.
    std::string complete(const std::string& line);
    void reset() { cycling_ = false; }

  private:
    void keep(std::string_view text);

    // The recent text itself, newest at the end: a burst of game text costs one copy per line, and
    // the words are picked out only when the player presses Tab.
    std::string recent_;
    bool cycling_ = false;
    std::string last_result_, stem_, prefix_;  // prefix_: the line before the word being completed
    std::vector<std::string> candidates_;
    size_t next_ = 0;
};
