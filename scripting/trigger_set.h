#pragma once
// The triggers: a regular expression matched against each received line's plain text, with its
// actions (send commands, highlight the match, gag the line, play a sound, speak the line, raise a
// desktop notice, call a Lua function), a group that can be switched off, and a one-shot switch.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scripting/literal_prefilter.h"
#include "scripting/script_regex.h"
#include "scripting/trigger_all_of.h"
#include "scripting/typed_line.h"

struct trigger_def {
    int id = 0;
    std::string pattern;
    std::string send;           // commands joined by the command separator, captures as in aliases
    std::string group;          // empty: always on
    bool once = false;          // removed after it fires
    bool gag = false;           // the line is not shown
    bool speak = false;         // the line is spoken
    bool speak_urgent = false;  // ... as urgent speech ("speak=urgent"), cutting into what is said
    bool enabled = true;        // false after it was cut for firing on its own output
    bool limit_warned = false;  // the match-limit warning was shown
    std::string highlight;      // colour name or "#rrggbb"; empty: none
    uint32_t highlight_rgb = 0;
    std::string sound;  // sound name; empty: none
    int lua_ref = 0;
    bool from_script = false;
    std::unique_ptr<script_regex> regex;
    std::string required;           // bytes every match contains (literal_prefilter.h), or empty
    std::vector<std::string> runs;  // all such runs, `required` among them: the scanner's needles
    // A pattern that is plain text is searched for as bytes, without the regular expression.
    std::optional<plain_literal> literal;
    // Text every match begins the line with ("^You receive"), checked before the expression; and
    // for a pattern with no required run, words of which every match holds one (the scanner's needles
    // then, `needle` numbering them together).
    std::optional<plain_literal> line_start;
    std::vector<std::string> one_of;
    int needle = -1;  // its number in the set's scanner (of its required run or its words)
    // Loop guard: how often it fired in the current second.
    uint64_t window_start_ms = 0;
    int fires_in_window = 0;
    // Beyond one line (trigger_kinds.h): matched over this many consecutive lines (1: the line alone);
    // only on prompts; only when the matched text is shown in this ANSI colour (-1: any).
    int lines = 1;
    bool prompt = false;
    std::string colour;
    int colour_index = -1;
    std::string tab;  // the line is copied to this tab (moved, with gag); empty: none
    bool notify = false;  // a desktop notice with the line while the window is in the background
    // A multi-line trigger: the serial of the first line it may still use (a match uses its lines up).
    uint64_t first_unused_line = 0;
    // An "and" of patterns within this many lines (trigger_all_of.h): the compiled patterns, and no
    // `regex`; 0 for any other trigger.
    int within = 0;
    std::unique_ptr<trigger_all_of> all_of;
};

struct trigger_options {
    std::string send, group, highlight, sound;
    bool once = false, gag = false, speak = false;
    bool speak_urgent = false;  // with speak
    int lines = 1;              // up to max_trigger_lines
    bool prompt = false;        // matched against prompts only
    std::string colour;         // an ANSI colour name (trigger_kinds.h), or empty
    std::string tab;            // capture to this tab, or empty
    int within = 0;             // an "and" of patterns within so many lines (trigger_all_of.h), or 0
    bool notify = false;        // a desktop notice with the line
    bool off = false;           // read from a file: kept switched off
    int lua_ref = 0;
    bool from_script = false;
};

// "red", "green", ... or "#rrggbb" -> 0xRRGGBB; false for anything else.
bool parse_colour(const std::string& text, uint32_t* rgb);

class trigger_set {
  public:
    // Adds a trigger (a pattern already held is replaced); its id, or 0 with `error` when the pattern
    // does not compile, the colour is unknown, or a script's trigger has the pattern of one of the
    // player's (a script never replaces the player's saved items). The Lua reference of a replaced
    // trigger goes to `released`.
    int add(const std::string& pattern, const trigger_options& options, std::string* error,
            std::vector<int>* released = nullptr);
    bool remove(const std::string& pattern);
    bool remove_id(int id);
    void remove_script_owned(std::vector<int>* released);
    trigger_def* find_id(int id);

    // The player's switch is saved; a script's holds for the session only (until the scripts reload)
    // and is overruled by the player's next switch of that group.
    void set_group_enabled(const std::string& group, bool on, bool from_script = false);
    bool group_enabled(const std::string& group) const;
    // The groups the player switched off: what is saved.
    const std::set<std::string>& disabled_groups() const { return disabled_groups_; }

    std::vector<std::unique_ptr<trigger_def>>& all() { return triggers_; }
    const std::vector<std::unique_ptr<trigger_def>>& all() const { return triggers_; }
    void clear() {
        triggers_.clear();
        scanner_stale_ = true;
        changes_++;
    }
    // One pass over a line tells which triggers can match (rebuilt after the triggers changed).
    const literal_scanner& scanner();
    // Counts additions and removals: a pointer to a trigger holds while it is unchanged.
    uint64_t changes() const { return changes_; }
    // The warning that the triggers together used up a line's matching time was shown.
    bool slow_line_warned = false;

  private:
    std::vector<std::unique_ptr<trigger_def>> triggers_;
    literal_scanner scanner_;
    bool scanner_stale_ = true;
    uint64_t changes_ = 0;
    std::set<std::string> disabled_groups_;
    std::map<std::string, bool> script_groups_;  // group -> on, as scripts last switched it
    int next_id_ = 1;
};

// The matching one received line may cost. PCRE2 bounds the steps from one start position, and a
// search that fails everywhere multiplies that by the line's length ("(a|aa)+$" on a 64 KiB line
// took seconds). So a search asks PCRE2 for a few start positions at a time, each call bounded to
// about steps_per_call, and the line's matching stops after `per_line` of real time. Real time, not
// the program's clock: this is work on the user-interface thread, and tests hold that clock still.
// The clock is read only around regular expressions: most lines are answered by the prefilter and
// plain-text searches alone, and a clock reading costs as much as a few of those.
class trigger_line_budget {
  public:
    static constexpr uint32_t steps_per_call = script_regex::match_limit;
    static constexpr std::chrono::milliseconds per_line{5};

    // `allowed` other than per_line: for tests (none at all shows where a search would stop).
    explicit trigger_line_budget(std::chrono::nanoseconds allowed = per_line) : allowed_(allowed) {}

    // A regular expression is about to run: the line's time starts with its first.
    void expression_runs() const {
        if (!started_) {
            start_ = std::chrono::steady_clock::now();
            started_ = true;
        }
        ran_since_look_ = true;
    }
    // True once the line's time is used up; the clock is read only when an expression ran since the
    // last look (a caller stops at the first true).
    bool spent() const {
        if (!ran_since_look_)
            return false;
        ran_since_look_ = false;
        return std::chrono::steady_clock::now() - start_ >= allowed_;
    }

  private:
    std::chrono::nanoseconds allowed_;
    mutable bool started_ = false;
    mutable bool ran_since_look_ = false;
    mutable std::chrono::steady_clock::time_point start_;
};

enum class trigger_search { matched, no_match, limit_hit, out_of_time };

// `regex` searched in `text` as PCRE2 would, but in bounded calls (above); out_of_time when the
// line's budget ran out before the search ended. Patterns with \G or verbs, whose meaning depends on
// where a search starts, are searched in one call as before. A short line is searched in one call
// too, but with the same bound, and in pieces only when that call runs out.
trigger_search bounded_search(const script_regex& regex, std::string_view text,
                              const trigger_line_budget& budget, script_match* out);

// One trigger searched in a line: a plain literal by a byte search (its only group the match),
// anything else by bounded_search unless the line does not begin as every match would.
trigger_search search_trigger(const trigger_def& trigger, std::string_view text,
                              const trigger_line_budget& budget, script_match* out);

// A trigger's send as commands: split at the separator first, then each piece's %0..%9 replaced, so
// text captured from the game never adds commands. Pieces that would pass the budget are not built;
// the commands before them are kept.
std::vector<std::string> trigger_commands(const std::string& send, const std::vector<std::string>& captures,
                                          std::string_view separator, line_output_budget& budget);
