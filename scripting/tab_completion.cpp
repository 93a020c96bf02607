#include "scripting/tab_completion.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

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

void tab_completion::keep(std::string_view text) {
    recent_.append(text);
    recent_.push_back('\n');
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
        // Each matching word once, by where it was last seen: the most recent first.
        std::unordered_map<std::string_view, size_t> last_at;
        size_t i = 0;
        while (i < recent_.size()) {
            while (i < recent_.size() && !word_char(recent_[i])) i++;
            size_t j = i;
            while (j < recent_.size() && word_char(recent_[j])) j++;
            const size_t length = j - i;
            if (length >= min_word_length && length <= 64 && length > stem_.size() &&
                strncasecmp(recent_.data() + i, stem_.data(), stem_.size()) == 0)
                last_at[std::string_view(recent_.data() + i, length)] = i;
            i = j;
        }
        std::vector<std::pair<size_t, std::string_view>> found;
        for (const auto& [word, at] : last_at) found.emplace_back(at, word);
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [at, word] : found) candidates_.emplace_back(word);
        if (candidates_.empty())
            return line;
        cycling_ = true;
    }
    // Past the oldest candidate, back to what was typed.
    last_result_ = next_ < candidates_.size() ? prefix_ + candidates_[next_] : prefix_ + stem_;
    next_ = (next_ + 1) % (candidates_.size() + 1);
    return last_result_;
}
