#include "app/answer_text.h"

#include "speech/speech_text.h"

namespace {
// A panel line longer than this is cut: no one reviews more of one line.
constexpr size_t longest_line = 4096;
}  // namespace

void answer_text::replace(std::string_view text) {
    clear();
    const bool escapes = text.find('\x1b') != std::string_view::npos;
    speech_line_splitter plain(escapes ? speech_notation::ansi : speech_notation::tilde, longest_line);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines_.push_back(plain.plain_line(text.substr(start, end - start)));
        start = end + 1;
    }
    // A final blank line reads as nothing: the answer ends with its last line of text.
    while (!lines_.empty() && lines_.back().find_first_not_of(" ") == std::string::npos) lines_.pop_back();
}

void answer_text::clear() {
    first_ += lines_.size();
    lines_.clear();
}
