#include "scripting/tab_completion.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace {
// A table made at compile time rather than isalnum: every received byte passes here during a burst.
struct word_bytes {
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

void tab_completion::add_words(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !word_char(text[i])) i++;
        size_t j = i;
        while (j < text.size() && word_char(text[j])) j++;
        if (j - i >= min_word_length && j - i <= 64) {
            const std::string_view word(text.data() + i, j - i);
            // Looked up without a copy: under a burst most words are already known.
            if (auto it = last_seen_.find(word); it != last_seen_.end())
                it->second = ++seen_count_;
            else
                last_seen_.emplace(std::string(word), ++seen_count_);
        }
        i = j;
    }
    if (last_seen_.size() > 2 * max_words) {
        std::vector<uint64_t> ages;
        ages.reserve(last_seen_.size());
        for (const auto& [word, seen] : last_seen_) ages.push_back(seen);
        std::nth_element(ages.begin(), ages.end() - max_words, ages.end());
        const uint64_t oldest_kept = *(ages.end() - max_words);
        std::erase_if(last_seen_, [&](const auto& entry) { return entry.second < oldest_kept; });
    }
}

void tab_completion::add_received_text(const std::string& text) {
    add_words(text);
}
void tab_completion::add_history(const std::string& command) {
    add_words(command);
}

std::string tab_completion::complete(const std::string& line) {
    if (!cycling_ || line != last_result_) {
        size_t start = line.size();
        while (start > 0 && word_char(line[start - 1])) start--;
        stem_ = line.substr(start);
        prefix_ = line.substr(0, start);
        candidates_.clear();
        next_ = 0;
        if (stem_.empty())
            return line;
        std::vector<std::pair<uint64_t, const std::string*>> found;
        for (const auto& [word, seen] : last_seen_)
            if (word.size() > stem_.size() && strncasecmp(word.c_str(), stem_.c_str(), stem_.size()) == 0)
                found.emplace_back(seen, &word);
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [seen, word] : found) candidates_.push_back(*word);
        if (candidates_.empty())
            return line;
        cycling_ = true;
    }
    // Past the oldest candidate, back to what was typed.
    last_result_ = next_ < candidates_.size() ? prefix_ + candidates_[next_] : prefix_ + stem_;
    next_ = (next_ + 1) % (candidates_.size() + 1);
    return last_result_;
}
