#pragma once
// The aliases: a pattern and what it expands to. A pattern that starts with "^" is a regular
// expression matched against the whole command; any other pattern is one word, matched against the
// command's first word ignoring the case of A to Z.
//
// Substitution in the expansion: %1 .. %9 are the captures (regex) or the words after the alias word;
// %0 is the whole match (regex) or everything after the alias word; %% is one "%".

#include <memory>
#include <string>
#include <vector>

#include "scripting/script_regex.h"

struct alias_def {
    std::string pattern;
    std::string expansion;                // commands joined by the command separator
    int lua_ref = 0;                      // a Lua function instead of the expansion (0: none)
    bool from_script = false;             // made by a script: not saved, dropped on reload
    bool enabled = true;                  // switched off by the player: kept, not expanded
    std::unique_ptr<script_regex> regex;  // for "^" patterns
};

struct alias_hit {
    const alias_def* alias = nullptr;
    std::vector<std::string> captures;  // [0] whole / rest, [1..] captures or words
};

class alias_set {
  public:
    // Adds or replaces (same pattern) an alias; false with `error` for a regex that does not compile,
    // or for a script's alias with the pattern of one of the player's (the player's saved items are
    // never replaced by a script). The Lua reference of a replaced alias goes to `released`.
    bool add(const std::string& pattern, const std::string& expansion, int lua_ref, bool from_script,
             std::string* error, std::vector<int>* released = nullptr);
    bool remove(const std::string& pattern);
    void set_enabled(const std::string& pattern, bool on);
    // Drops the aliases made by scripts; their Lua references go to `released`.
    void remove_script_owned(std::vector<int>* released);
    alias_hit find(const std::string& command) const;
    const std::vector<std::unique_ptr<alias_def>>& all() const { return aliases_; }
    void clear() { aliases_.clear(); }

  private:
    std::vector<std::unique_ptr<alias_def>> aliases_;
};

// The expansion with %0..%9 and %% replaced.
std::string substitute_captures(const std::string& text, const std::vector<std::string>& captures);
// Its length, without building it: a line's output is bounded before anything large is made.
size_t substituted_size(const std::string& text, const std::vector<std::string>& captures);
