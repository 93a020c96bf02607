#pragma once
// What the Preferences dialog edits: the player's own aliases, triggers, timers, keys and watches (not those
// made by scripts), one kind at a time, as rows to list and items to add, change, switch on or off and
// delete. Every change is checked first (a pattern that does not compile, an unknown colour, a key
// that is no key, bad seconds leave everything as it was) and then saved to the character's
// automation file.

#include <string>
#include <vector>

class scripting_core;

enum class automation_kind { alias, trigger, timer, key, watch };

struct automation_item {
    std::string pattern;  // alias or trigger pattern, key name, the timer's seconds or the watch's condition
    std::string send;     // the commands, joined by the command separator
    bool enabled = true;
    // Triggers (and watches: group, sound, once, speak).
    std::string group, highlight, sound;
    bool once = false, gag = false, speak = false, speak_urgent = false;
    // Triggers beyond one line (trigger_kinds.h): lines matched together, prompts only, text colour.
    int lines = 1;
    bool prompt = false;
    std::string colour;
    std::string tab;  // capture to this tab
    int within = 0;   // an "and" of patterns joined by " && " within so many lines; 0: one pattern
    bool notify = false;  // a desktop notice with the line
    // Timers only.
    bool repeat = false;
};

class automation_editor {
  public:
    explicit automation_editor(scripting_core& core) : core_(core) {}

    // The player's items of one kind, in the order the core keeps them.
    std::vector<automation_item> items(automation_kind kind) const;
    // One line for a list ("k  →  kill %1;;loot", "[off] ...").
    static std::string row_text(automation_kind kind, const automation_item& item);

    // `index` -1 adds; otherwise replaces the item at `index` of items(kind). False with the reason in
    // `error`: a refused item changes nothing; a change that could not be saved (no character logged
    // in) stays for this session, and the error says so.
    bool store(automation_kind kind, int index, const automation_item& item, std::string* error);
    bool remove(automation_kind kind, int index, std::string* error);
    bool set_enabled(automation_kind kind, int index, bool on, std::string* error);

  private:
    bool save(std::string* error);

    scripting_core& core_;
};
