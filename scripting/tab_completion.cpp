#include "scripting/tab_completion.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace {
bool word_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '\'';
}
}  // namespace

void tab_completion::add_words(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !word_char(text[i])) i++;
        size_t j = i;
        while (j < text.size() && word_char(text[j])) j++;
        if (j - i >= min_word_length && j - i <= 64) {
            std::string word = text.substr(i, j - i);
            auto it = std::find(words_.begin(), words_.end(), word);
            if (it != words_.end())
                words_.erase(it);
            words_.push_front(std::move(word));
            if (words_.size() > max_words)
                words_.pop_back();
        }
        i = j;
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
        for (const auto& word : words_)
            if (word.size() > stem_.size() && strncasecmp(word.c_str(), stem_.c_str(), stem_.size()) == 0)
                candidates_.push_back(word);
        if (candidates_.empty())
            return line;
        cycling_ = true;
    }
    // Past the oldest candidate, back to what was typed.
    last_result_ = next_ < candidates_.size() ? prefix_ + candidates_[next_] : prefix_ + stem_;
    next_ = (next_ + 1) % (candidates_.size() + 1);
    return last_result_;
}
