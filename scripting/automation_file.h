#pragma once
// The text format of a character's aliases, triggers, timers and keys (also the export/import file).
// UTF-8 or 8-bit text, one item per line, fields separated by a tab; inside a field "\\" is a
// backslash, "\t" a tab and "\n" a line feed. Lines starting with "#" and empty lines are comments.
//
//   # quorvane automation 2
//   alias<TAB>pattern<TAB>expansion[<TAB>off]
//   trigger<TAB>pattern<TAB>send<TAB>options
//   watch<TAB>condition<TAB>send<TAB>options
//   timer<TAB>seconds<TAB>once|repeat<TAB>send[<TAB>off]
//   key<TAB>key name<TAB>send[<TAB>off]
//   group_off<TAB>group name
//
// "off" keeps an item that the player switched off. Trigger options are blank-separated words:
// "once", "gag", "speak", "off", "group=NAME",
// "highlight=COLOUR" (a name or #rrggbb), "sound=NAME", and the kinds of trigger_kinds.h: "lines=N",
// "prompt", "colour=NAME", "tab=NAME", "within=N" (an "and" of patterns joined by " && ",
// trigger_all_of.h); a watch's are "once", "speak", "off",
// "group=NAME", "sound=NAME" (watch_set.h). A line that does not parse is skipped and named in the
// report; the rest still loads. Files of the first version ("# quorvane automation 1", no watches)
// load as they are.

#include <string>
#include <vector>

class alias_set;
class trigger_set;
class timer_set;
class key_bindings;
class watch_set;

struct automation_sets {
    alias_set& aliases;
    trigger_set& triggers;
    timer_set& timers;
    key_bindings& keys;
    watch_set* watches = nullptr;  // null: watch lines are skipped (and named)
};

struct automation_load_report {
    int loaded = 0;
    std::vector<std::string> skipped;  // "line 4: unknown colour 'reddish'"
};

std::string write_automation(const automation_sets& sets);
automation_load_report read_automation(const std::string& text, const automation_sets& sets);

// The trigger options text ("once gag group=combat"; "speak=urgent" for an urgent speaker).
std::string trigger_options_text(bool once, bool gag, bool speak, const std::string& group,
                                 const std::string& highlight, const std::string& sound,
                                 bool speak_urgent = false);
