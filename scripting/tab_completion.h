#pragma once
// Tab completion: words seen recently in received text and in the command history; Tab completes
// the word before the cursor (at the end of the line) with the most recent word that starts with it,
// and each further Tab cycles to the next older one, back to what was typed.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class tab_completion {
  public:
    static constexpr size_t max_words = 2000;
    static constexpr size_t min_word_length = 3;

    void add_received_text(const std::string& text);
    void add_history(const std::string& command);

    // The line after one Tab. Consecutive calls whose `line` is the previous result cycle; any other
    // line starts afresh.
    std::string complete(const std::string& line);
    void reset() { cycling_ = false; }

  private:
    void add_words(const std::string& text);

    // Each word with when it was last seen (a running count): constant time per received word, which
    // matters under a burst of game text; the oldest half goes when the map is twice max_words.
    struct word_hash {
        using is_transparent = void;
        size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
    };
    std::unordered_map<std::string, uint64_t, word_hash, std::equal_to<>> last_seen_;
    uint64_t seen_count_ = 0;
    bool cycling_ = false;
    std::string last_result_, stem_, prefix_;  // prefix_: the line before the word being completed
    std::vector<std::string> candidates_;
    size_t next_ = 0;
};
