#pragma once
// Tab completion: Tab completes the word before the cursor (at the end of the line) and each further
// Tab cycles to the next candidate, back to what was typed. The candidates, each once, in this order:
// the names the game model knows (whole, "Star Wind" for "sta", then their single words), the command
// words when the word is the line's first (the client's own "//" words after "//", else the first
// words of typed commands, the most recent first), then the words of recent received text and history,
// the most recent first.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class tab_completion {
  public:
    // How much recent text (received and typed) the words come from.
    static constexpr size_t kept_bytes = 256 * 1024;
    static constexpr size_t min_word_length = 3;

    void add_received_text(const std::string& text);
    void add_history(const std::string& command);
    // Asked at each fresh Tab: the names the model knows now (empty: none).
    void set_model_words(std::function<std::vector<std::string>()> words) { model_words_ = std::move(words); }
    // The client's own command words, without their "//" ("alias", "disconnect").
    void set_client_words(std::vector<std::string> words) { client_words_ = std::move(words); }
    // The words that follow "//" in help lines ("//export file, //import file": export, import).
    static std::vector<std::string> words_after_slashes(const std::vector<std::string>& lines);
    // How many typed commands' first words are kept as command words.
    static constexpr size_t kept_command_words = 200;

    // The line after one Tab. Consecutive calls whose `line` is the previous result cycle; any other
    // line starts afresh.
    std::string complete(const std::string& line);
    void reset() { cycling_ = false; }

  private:
    void keep(std::string_view text);
    void offer_preferred(const std::string& line, size_t word_start);
    void offer(const std::string& word);

    // The recent text itself, newest at the end: a burst of game text costs one copy per line, and
    // the words are picked out only when the player presses Tab.
    std::string recent_;
    bool cycling_ = false;
    std::string last_result_, stem_, prefix_;  // prefix_: the line before the word being completed
    std::vector<std::string> candidates_;
    std::unordered_set<std::string> offered_;  // the candidates, for offering each once
    size_t next_ = 0;
    std::function<std::vector<std::string>()> model_words_;
    std::vector<std::string> client_words_;
    std::vector<std::string> command_words_;  // first words of typed commands, newest first
};
