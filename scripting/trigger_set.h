#pragma once
// The triggers: a regular expression matched against each received line's plain text, with its
// actions (send commands, highlight the match, gag the line, play a sound, speak the line, call a Lua
// function), a group that can be switched off, and a one-shot switch.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scripting/literal_prefilter.h"
#include "scripting/script_regex.h"

struct trigger_def {
    int id = 0;
    std::string pattern;
    std::string send;           // commands joined by the command separator, captures as in aliases
    std::string group;          // empty: always on
    bool once = false;          // removed after it fires
    bool gag = false;           // the line is not shown
    bool speak = false;         // the line is spoken
    bool enabled = true;        // false after it was cut for firing on its own output
    bool limit_warned = false;  // the match-limit warning was shown
    std::string highlight;      // colour name or "#rrggbb"; empty: none
    uint32_t highlight_rgb = 0;
    std::string sound;  // sound name; empty: none
    int lua_ref = 0;
    bool from_script = false;
    std::unique_ptr<script_regex> regex;
    std::string required;  // bytes every match contains (literal_prefilter.h), or empty
    int needle = -1;       // its number in the set's scanner
    // Loop guard: how often it fired in the current second.
    uint64_t window_start_ms = 0;
    int fires_in_window = 0;
};

struct trigger_options {
    std::string send, group, highlight, sound;
    bool once = false, gag = false, speak = false;
    bool off = false;  // read from a file: kept switched off
    int lua_ref = 0;
    bool from_script = false;
};

// "red", "green", ... or "#rrggbb" -> 0xRRGGBB; false for anything else.
bool parse_colour(const std::string& text, uint32_t* rgb);

class trigger_set {
  public:
    // Adds a trigger (a pattern already held is replaced); its id, or 0 with `error` when the pattern
    // does not compile or the colour is unknown.
    int add(const std::string& pattern, const trigger_options& options, std::string* error);
    bool remove(const std::string& pattern);
    bool remove_id(int id);
    void remove_script_owned(std::vector<int>* released);
    trigger_def* find_id(int id);

    void set_group_enabled(const std::string& group, bool on);
    bool group_enabled(const std::string& group) const { return !disabled_groups_.count(group); }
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

  private:
    std::vector<std::unique_ptr<trigger_def>> triggers_;
    literal_scanner scanner_;
    bool scanner_stale_ = true;
    uint64_t changes_ = 0;
    std::set<std::string> disabled_groups_;
    int next_id_ = 1;
};
