#pragma once
// The scripts' status lines: named lines (qv.status) shown under the game's status lines, each with
// an optional gauge (a bar with a value and a maximum), read by Ctrl+Shift+L after the game's. A line
// is replaced by its name and removed by it; a few lines of bounded length, since they share the
// status bar with the game's and are read aloud whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct script_gauge {
    double value = 0, max = 0;
    // value / max, held to 0 .. 1.
    double fraction() const;
};

struct script_status_line {
    std::string name;
    std::string text;  // what is shown: control characters made blanks, cut at a character
    std::optional<script_gauge> gauge;
};

class script_status_lines {
  public:
    static constexpr size_t max_lines = 6;
    static constexpr size_t max_name_bytes = 32;
    static constexpr size_t max_text_bytes = 100;

    // Shows or replaces the named line. False with `why` for a name that is empty, too long or holds
    // control characters, a gauge whose numbers are not finite or whose maximum is not above 0, or a
    // new line when max_lines are shown. A text too long is cut, not refused.
    bool set(const std::string& name, const std::string& text, const std::optional<script_gauge>& gauge,
             std::string* why);
    // False when no line has that name.
    bool remove(const std::string& name);
    void clear();

    const std::vector<script_status_line>& lines() const { return lines_; }
    // Changes with every set, remove and clear that changed something.
    uint64_t revision() const { return revision_; }
    // The lines for the ear: "text, value of max" each, joined by ". ", or empty.
    std::string spoken() const;
    // A gauge's numbers in words: "30 of 100" (at most two decimals, no trailing zeros).
    static std::string gauge_words(const script_gauge& gauge);

  private:
    std::vector<script_status_line> lines_;
    uint64_t revision_ = 0;
};
