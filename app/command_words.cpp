/*
 * Word splitting over C strings: each helper skips runs of blanks and non-blanks, and a null line
 * reads as empty.
 */
#include "app/command_words.h"

namespace command_words {

const char* rest_after_first_word(const char* line) {
    if (line == nullptr) {
        return "";
    }
    while (*line != '\0' && is_blank(*line)) {
        ++line;
    }
    while (*line != '\0' && !is_blank(*line)) {
        ++line;
    }
    while (*line != '\0' && is_blank(*line)) {
        ++line;
    }
    return line;
}

std::string first_word(const char* line, size_t max_length) {
    std::string word;
    if (line == nullptr) {
        return word;
    }
    while (*line != '\0' && is_blank(*line)) {
        ++line;
    }
    // A word longer than max_length is cut, not skipped: "connect" with max_length 4 gives "conn".
    while (*line != '\0' && !is_blank(*line) && word.size() < max_length) {
        word.push_back(*line++);
    }
    return word;
}

std::string second_word(const char* line) {
    // Example: "  say  hi there" leaves "hi there" after the first word, so the result is "hi".
    return first_word(rest_after_first_word(line));
}

}  // namespace command_words
