/*
 * Keeps a rolling window of recent received and typed text, plus a newest-first list of the first
 * words of typed commands. complete() takes the word at the end of the line as the stem and
 * gathers candidates in order of preference: model names and command words through
 * offer_preferred, then words found in the window, newest first. offer() keeps each candidate
 * once, because offered_ remembers them. Further calls that pass back the previous result step
 * through the candidates, with a last step that returns the typed stem. reset() ends the cycle, so
 * the next Tab starts afresh.
 */
#include "scripting/tab_completion.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace {
// A table made at compile time rather than isalnum: every received byte passes here during a burst.
struct word_bytes {
    // Bytes from 128 up stay false, so a UTF-8 letter ends a word.
    bool is[256] = {};
    constexpr word_bytes() {
        for (int c = 0; c < 128; c++)
            is[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                    c == '-' || c == '\'';
    }
};
constexpr word_bytes word_table;

inline bool word_char(char c) {
    return word_table.is[static_cast<unsigned char>(c)];
}
}  // namespace

void tab_completion::keep(std::string_view text) {
    recent_.append(text);
    recent_.push_back('\n');
    // Trimming waits until the text is twice kept_bytes and then keeps about kept_bytes. The cut
    // is made at the first newline at or after size minus kept_bytes. If that last stretch holds
    // no newline, all of the text is dropped.
    if (recent_.size() > 2 * kept_bytes) {
        // The older half goes, cut at a line end so that no word is left in pieces.
        size_t cut = recent_.find('\n', recent_.size() - kept_bytes);
        recent_.erase(0, cut == std::string::npos ? recent_.size() : cut + 1);
    }
}

void tab_completion::add_received_text(const std::string& text) {
    keep(text);
}
void tab_completion::add_history(const std::string& command) {
    keep(command);
    // Leading non-word bytes are skipped, so "  kill orc" gives "kill".
    size_t start = 0;
    while (start < command.size() && !word_char(command[start])) start++;
    size_t end = start;
    while (end < command.size() && word_char(command[end])) end++;
    // A "//" line's word is the client's, offered from its own list.
    if (end == start || command.compare(0, 2, "//") == 0)
        return;
    const std::string word = command.substr(start, end - start);
    // The word moves to the front: a repeated command becomes the newest. Past kept_command_words,
    // the oldest word is dropped.
    auto held = std::find(command_words_.begin(), command_words_.end(), word);
    if (held != command_words_.end())
        command_words_.erase(held);
    command_words_.insert(command_words_.begin(), word);
    if (command_words_.size() > kept_command_words)
        command_words_.pop_back();
}

std::vector<std::string> tab_completion::words_after_slashes(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        // The search restarts after each "//". A "//" with no word byte after it gives an empty
        // word, which is skipped. Duplicates keep their first place.
        for (size_t at = line.find("//"); at != std::string::npos; at = line.find("//", at + 2)) {
            size_t end = at + 2;
            while (end < line.size() && word_char(line[end])) end++;
            std::string word = line.substr(at + 2, end - at - 2);
            if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
                words.push_back(std::move(word));
        }
    }
    return words;
}

void tab_completion::offer(const std::string& word) {
    // Matching is a case-insensitive prefix test, and the word must be longer than the stem, so
    // the typed word itself is never offered. The first offer of a word fixes its place, since
    // later offers of it fail the insert.
    if (word.size() > stem_.size() && strncasecmp(word.data(), stem_.data(), stem_.size()) == 0 &&
        offered_.insert(word).second)
        candidates_.push_back(word);
}

// Whole names come first, even those with spaces, so "sta" can become "Star Wind". After them come
// the names' single words of at least min_word_length bytes.
void tab_completion::offer_preferred(const std::string& line, size_t word_start) {
    if (model_words_) {
        const std::vector<std::string> names = model_words_();
        for (const std::string& name : names) offer(name);
        for (const std::string& name : names) {
            size_t i = 0;
            while (i < name.size()) {
                while (i < name.size() && !word_char(name[i])) i++;
                size_t j = i;
                while (j < name.size() && word_char(name[j])) j++;
                if (j - i >= min_word_length)
                    offer(name.substr(i, j - i));
                i = j;
            }
        }
    }
    // The line's first word: a command.
    size_t first = 0;
    while (first < word_start && (line[first] == ' ' || line[first] == '\t')) first++;
    if (line.compare(first, 2, "//") == 0 && first + 2 == word_start) {
        for (const std::string& word : client_words_) offer(word);
    } else if (first == word_start) {
        for (const std::string& word : command_words_) offer(word);
    }
}

std::string tab_completion::complete(const std::string& line) {
    // A fresh search runs when no cycle is going on or when the line is not the previous result.
    if (!cycling_ || line != last_result_) {
        size_t start = line.size();
        while (start > 0 && word_char(line[start - 1])) start--;
        stem_ = line.substr(start);
        prefix_ = line.substr(0, start);
        candidates_.clear();
        offered_.clear();
        next_ = 0;
        // With an empty stem the line comes back unchanged and cycling_ stays false.
        if (stem_.empty())
            return line;
        offer_preferred(line, start);
        // Each matching word once, by where it was last seen: the most recent first.
        std::unordered_map<std::string_view, size_t> last_at;
        size_t i = 0;
        while (i < recent_.size()) {
            while (i < recent_.size() && !word_char(recent_[i])) i++;
            size_t j = i;
            while (j < recent_.size() && word_char(recent_[j])) j++;
            const size_t length = j - i;
            // The views point into recent_, which is not changed during this call. Each assignment
            // overwrites the word's position, so the map ends up holding where the word was last
            // seen. Words over 64 bytes are ignored.
            if (length >= min_word_length && length <= 64 && length > stem_.size() &&
                strncasecmp(recent_.data() + i, stem_.data(), stem_.size()) == 0)
                last_at[std::string_view(recent_.data() + i, length)] = i;
            i = j;
        }
        std::vector<std::pair<size_t, std::string_view>> found;
        for (const auto& [word, at] : last_at) found.emplace_back(at, word);
        // Sorted by position from the end of the text, newest first. These are offered after the
        // preferred words, so a word already offered keeps its earlier place.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [at, word] : found) offer(std::string(word));
        if (candidates_.empty())
            return line;
        cycling_ = true;
    }
    // Past the oldest candidate, back to what was typed.
    last_result_ = next_ < candidates_.size() ? prefix_ + candidates_[next_] : prefix_ + stem_;
    next_ = (next_ + 1) % (candidates_.size() + 1);
    return last_result_;
}
