#pragma once
// Triggers beyond one line of text:
// - multi-line ("lines=N", N up to max_trigger_lines): the pattern is matched against the newest N
//   lines joined by line feeds ("^(\w+) hails you\n.*frequency (\d+)"), each capture usable; a match
//   uses its lines up, so the same lines never fire the trigger twice;
// - prompt ("prompt"): matched only against a prompt, a line the game left without a line end that
//   stayed unfinished for a quiet time, or one the game marked as a prompt (telnet GA or EOR);
// - colour ("colour=red"): fires only when the matched text is shown in that ANSI colour (normal or
//   bright); the first match in the line is the one judged;
// - capture ("tab=NAME"): the line is copied to a tab of that name beside the channel tabs (moved
//   there when the trigger also gags it);
// - "and" ("within=N"): patterns joined by " && " that must all match within N lines
//   (trigger_all_of.h).
// - notice ("notify"): the line is raised as a desktop notice while the window is in the background.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "scripting/received_line.h"

struct trigger_def;
struct trigger_options;

inline constexpr int max_trigger_lines = 10;

// "black" .. "white" (0 .. 7; "grey" and "gray" are bright black, 0), or -1.
int ansi_colour_index(const std::string& name);

// Copies the kinds' options onto the trigger; false with `error` for a bad line count or colour.
bool apply_trigger_kind(const trigger_options& options, trigger_def* trigger, std::string* error);
// Reads one option word ("lines=3", "prompt", "colour=red" or "color=red", "tab=loot", "within=3",
// "notify"); false when it is none of them.
bool read_trigger_kind_option(const std::string& word, trigger_options* options);
// The kinds' option words ("lines=3 prompt colour=red"), or empty.
std::string trigger_kind_options_text(int lines, bool prompt, const std::string& colour,
                                      const std::string& tab = std::string(), int within = 0,
                                      bool notify = false);
// A tab name a capture may use: 1 to 40 bytes without blanks, control bytes or '~' (a colour code in
// the channel window); false with `error`.
bool valid_capture_tab(const std::string& tab, std::string* error);

// Whether every byte of plain[begin, end) of `line` is shown in ANSI colour `colour` (0 .. 7), by the
// colour codes of its raw text.
bool shown_in_colour(const received_line& line, size_t begin, size_t end, int colour);

// The newest plain lines for the multi-line triggers, each with a serial number.
class recent_lines {
  public:
    void add(std::string_view plain);
    void clear() { lines_.clear(); }
    uint64_t newest_serial() const { return next_serial_ - 1; }
    // Lines from serial `first` (or as far back as `count` allows) to the newest, joined by line
    // feeds; `newest_start` gets where the newest line begins in it.
    std::string joined(uint64_t first, int count, size_t* newest_start) const;

  private:
    std::deque<std::string> lines_;
    uint64_t next_serial_ = 1;
};
