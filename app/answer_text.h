// The answer in the "Main Window" tab's panel (command output for the tab: scans, "show mining
// claim"), kept as plain lines so that the review cursor reads it as it reads the game text, and
// speech says it as game text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "speech/review_cursor.h"

class answer_text : public review_text_source {
  public:
    // A new answer replaces the last one, as it does in the panel. It is written with tilde colour
    // codes, or with the escape sequences of the game text when it holds an escape byte (the panel
    // shows it by the same rule).
    void replace(std::string_view text);
    void clear();
    const std::vector<std::string>& lines() const { return lines_; }

    // review_text_source
    size_t line_count() const override { return lines_.size(); }
    uint64_t first_line_number() const override { return first_; }
    std::string line_text(size_t index) const override {
        return index < lines_.size() ? lines_[index] : std::string();
    }

  private:
    std::vector<std::string> lines_;
    uint64_t first_ = 0;  // numbered on from the last answer's, so a cursor on it knows it went
};
