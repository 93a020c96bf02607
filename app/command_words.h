// Word helpers for the client's command lines: blank, tab and newline end a word.
#pragma once

#include <string>

namespace command_words {
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text after the first word and the blanks that follow it ("" when there is none).
const char* rest_after_first_word(const char* line);
// The second word alone ("" when there is none).
std::string second_word(const char* line);
// The first word, at most max_length characters.
std::string first_word(const char* line, size_t max_length = 5999);
}  // namespace command_words
