#pragma once
// A quick "can this trigger match at all?" for many triggers at once. Each regular expression gets the
// longest run of literal bytes that every match must contain (when the pattern plainly has one), and
// one Aho-Corasick pass over a line finds which of those runs it holds; a trigger whose run is absent
// cannot match and its regular expression is not run. Patterns the reader is unsure of (alternation
// at the top, inline options, \Q..\E, hexadecimal escapes...) get no run and are always matched.
// Without a run, a group of plain words can stand in (any one of them is needed). Besides: the text an
// anchored pattern's matches begin with, and patterns that are plain text, which need no regular
// expression at all.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The longest literal byte run every match of `pattern` contains, at most `max_length` bytes (a
// prefix of a longer run), or "" when there is none of at least three bytes or the pattern is not
// plain enough to be sure.
std::string required_literal(const std::string& pattern, size_t max_length = 16);
// Every such run, in the pattern's order (the longest is required_literal's): a match holds them all.
std::vector<std::string> required_runs(const std::string& pattern, size_t max_length = 16);

// A pattern that is nothing but literal text (punctuation may be escaped), perhaps with '^' at its
// start and '$' at its end, perhaps caseless by a leading "(?i)". A trigger with one is answered by
// a byte search instead of the regular expression, with the same first match PCRE2 would find.
struct plain_literal {
    std::string text;       // never empty, never a line feed in it
    bool at_start = false;  // '^': only at the subject's start
    bool at_end = false;    // '$': at the subject's end, or before a line feed that ends it
    // ASCII letters either way. Only ASCII text without 'k' or 's' is read so: in UTF mode PCRE2 lets
    // those two match the Kelvin sign and the long s, and any other byte matches only itself.
    bool caseless = false;

    // The first match's start, or npos; it ends text.size() bytes later.
    size_t find(std::string_view subject) const;
    // Whether `subject` begins with the text (the anchors aside): quicker than find().
    bool begins(std::string_view subject) const {
        if (subject.size() < text.size())
            return false;
        return caseless ? same_caseless(subject.data(), text)
                        : std::memcmp(subject.data(), text.data(), text.size()) == 0;
    }

  private:
    static bool same_caseless(const char* bytes, std::string_view text);
};

// `pattern` read as a plain literal; false when it is anything more (or empty).
bool read_plain_literal(const std::string& pattern, plain_literal* out);

// For a pattern with no required run but a group of plain words ("\\b(?:pirate|raider)s?\\b"), the
// words of which every match holds one (each of at least three bytes); empty when there is none or
// the reader is unsure.
std::vector<std::string> required_one_of(const std::string& pattern);

// For a pattern anchored at the start ("^You receive (\d+)"), the text every match begins the line
// with, as a plain literal at the start whose find() is 0 on every line the pattern matches; false
// when there is none or the reader is unsure (alternation at the top, options, quoting...).
bool read_line_start(const std::string& pattern, plain_literal* out);

class literal_scanner {
  public:
    // The needles, numbered by their place; duplicates are allowed. With `sets`, needle i belongs to
    // set sets[i], and the sets are what is reported: found when one of its needles is (a trigger's
    // words of which a match holds one), or when all are if needs_all[set] (its required runs).
    void build(const std::vector<std::string>& needles, const std::vector<int>& sets = {},
               const std::vector<char>& needs_all = {});
    // found[i] is 1 when needle (or set) i occurs in `text` (resized to their number).
    void scan(std::string_view text, std::vector<char>* found) const;

  private:
    std::vector<uint8_t> byte_class_;  // byte -> column; 0 for bytes in no needle
    int columns_ = 1;
    std::vector<int32_t> next_;           // row + column -> the next row << 1 | has output (a full automaton)
    std::vector<int32_t> output_;         // the needle ending at the state, or -1
    std::vector<int32_t> output_link_;    // the next state on the failure chain with an output, or -1
    std::vector<std::vector<int>> same_;  // needle -> the later needles equal to it
    std::vector<int> set_;                // needle -> the number reported for it
    size_t needle_count_ = 0;
    size_t set_count_ = 0;
    std::vector<int> needed_;         // set -> how many of its needles make it found
    mutable std::vector<char> seen_;  // scan's needles found so far (the sets may repeat them)
    mutable std::vector<int> hits_;   // scan's needles found so far per set
};
