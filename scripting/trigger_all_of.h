#pragma once
// "And" triggers: several patterns that must all match within the newest N lines ("within=N",
// N up to max_trigger_lines), in any order, before the trigger fires. The patterns are written as one
// pattern text joined by " && " ("^(\w+) hails you && frequency (\d+)"), so the trigger keeps one
// name for replacing and deleting it. Each pattern is matched against each line once, as the line
// arrives; the trigger fires on the line that completes the set, and a firing uses its lines up (the
// next firing needs lines after it). Captures are numbered across the patterns in the order written:
// %1.. are the first pattern's groups, then the second's, and so on; %0 is the match in the line that
// completed the set.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scripting/script_regex.h"

class trigger_line_budget;

inline constexpr std::string_view all_of_separator = " && ";
inline constexpr int max_all_of_patterns = 8;

class trigger_all_of {
  public:
    // Splits `pattern` at " && " and compiles each part; null with `error` when there are fewer than
    // two parts or more than max_all_of_patterns, a part is empty, or a part does not compile.
    static std::unique_ptr<trigger_all_of> make(const std::string& pattern, int within, std::string* error);

    // What the newest line gave when it completed the set: `text` is the newest line followed by
    // every capture's text, `groups` index it (group 0: the match in the newest line, where it lies
    // in that line; then each pattern's groups in order).
    struct completion {
        std::string text;
        std::vector<std::pair<size_t, size_t>> groups;
    };

    // A received line (its plain text) and its number among all received lines, so that lines the
    // trigger did not see (its group off, a line whose matching ran out of time) still count: true
    // with `out` when it completes the set. Each pattern is searched in the line once, under the
    // line's budget.
    bool add_line(std::string_view line, uint64_t serial, const trigger_line_budget& budget, completion* out);
    // Forgets what earlier lines matched.
    void clear();

    int within() const { return within_; }
    size_t pattern_count() const { return parts_.size(); }
    // What the compiled patterns hold, counted against a script's memory.
    size_t memory_size() const;

  private:
    struct part {
        std::unique_ptr<script_regex> regex;
        // The newest line this part matched (0: none since the last firing), and what it captured
        // there: the whole match first, then each group.
        uint64_t line = 0;
        std::vector<std::string> captures;
        std::pair<size_t, size_t> match{0, 0};
    };
    std::vector<part> parts_;
    int within_ = 2;
    uint64_t last_serial_ = 0;
    uint64_t first_unused_ = 1;
};
