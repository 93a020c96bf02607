#pragma once
// A quick "can this trigger match at all?" for many triggers at once. Each regular expression gets the
// longest run of literal bytes that every match must contain (when the pattern plainly has one), and
// one Aho-Corasick pass over a line finds which of those runs it holds; a trigger whose run is absent
// cannot match and its regular expression is not run. Patterns the reader is unsure of (alternation
// at the top, inline options, \Q..\E, hexadecimal escapes...) get no run and are always matched.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The longest literal byte run every match of `pattern` contains, at most `max_length` bytes (a
// prefix of a longer run), or "" when there is none of at least three bytes or the pattern is not
// plain enough to be sure.
std::string required_literal(const std::string& pattern, size_t max_length = 16);

class literal_scanner {
  public:
    // The needles, numbered by their place; duplicates are allowed.
    void build(const std::vector<std::string>& needles);
    // found[i] is 1 when needle i occurs in `text` (resized to the number of needles).
    void scan(std::string_view text, std::vector<char>* found) const;

  private:
    std::vector<uint8_t> byte_class_;  // byte -> column; 0 for bytes in no needle
    int columns_ = 1;
    std::vector<int32_t> next_;           // row + column -> the next row << 1 | has output (a full automaton)
    std::vector<int32_t> output_;         // the needle ending at the state, or -1
    std::vector<int32_t> output_link_;    // the next state on the failure chain with an output, or -1
    std::vector<std::vector<int>> same_;  // needle -> the later needles equal to it
    size_t needle_count_ = 0;
};
