#pragma once
// The scripting core of one character: aliases, triggers, timers, key bindings and the Lua scripts,
// with the limits that keep them from hurting the client. The shell hands it each typed line, each
// received line, the main loop's clock and each key; it answers through script_port and the results
// of those calls.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scripting/alias_set.h"
#include "scripting/character_bundle.h"
#include "scripting/game_read_port.h"
#include "scripting/key_bindings.h"
#include "scripting/lua_sandbox.h"
#include "scripting/received_line.h"
#include "scripting/script_port.h"
#include "scripting/script_status_lines.h"
#include "scripting/script_store.h"
#include "scripting/timer_set.h"
#include "scripting/trigger_kinds.h"
#include "scripting/trigger_set.h"
#include "scripting/watch_set.h"

struct script_input_result {
    std::string echo;                   // the typed text, for the echo
    std::vector<std::string> commands;  // what is sent, in order
};

struct script_highlight {
    uint32_t raw_begin = 0, raw_end = 0;  // raw byte range of the line
    uint32_t rgb = 0;
};

struct script_line_result {
    bool gag = false;
    std::vector<script_highlight> highlights;
};

class scripting_core {
  public:
    // Alias expansion stops at this depth (an alias that expands to itself).
    static constexpr int max_alias_depth = 8;
    // At most this many commands come out of one typed line.
    static constexpr size_t max_expanded_commands = 500;
    // At most this many alias look-ups for one typed line (aliases that expand to nothing count too).
    static constexpr int max_expansion_steps = 4 * static_cast<int>(max_expanded_commands);
    // Commands sent by scripts, triggers, timers and keys in one second; the rest are dropped.
    static constexpr int send_limit_per_second = 20;
    // A trigger that sends or runs a script and fires more often than this in one second is switched
    // off (it matches its own output).
    static constexpr int trigger_fire_limit_per_second = 50;
    // Scripts may hold at most this many aliases and triggers at once, with patterns of at most this
    // many bytes; what their compiled patterns take counts against the Lua state's memory limit.
    static constexpr size_t max_script_patterns = 1000;
    static constexpr size_t max_script_pattern_bytes = 4096;
    // What compiling (and JIT-compiling) one pattern costs a script, in instructions of its budget,
    // plus so many per byte of the pattern.
    static constexpr int64_t pattern_compile_cost = 20000;
    static constexpr int64_t pattern_compile_cost_per_byte = 64;
    // Triggers see at most this much of a received line.
    static constexpr size_t max_trigger_line = 64 * 1024;

    // `game` may be null (no game to read: qv.game answers nil / empty tables).
    scripting_core(script_port& port, game_read_port* game);
    ~scripting_core();
    scripting_core(const scripting_core&) = delete;
    scripting_core& operator=(const scripting_core&) = delete;

    void set_separator(const std::string& separator) { separator_ = separator; }
    const std::string& separator() const { return separator_; }

    // The character's automation file, script folder and script store; loads the file, the store and
    // the scripts (the previous character's store is saved first). Empty paths leave the core without
    // files (nothing is saved).
    void set_character(const std::string& automation_path, const std::string& script_folder,
                       const std::string& store_path = std::string());
    // Forgets every script-made alias, trigger, timer, key and handler, restarts Lua and runs every
    // ".lua" file of the script folder in name order. Returns the number of files that ran cleanly.
    int reload_scripts();
    const std::string& script_folder() const { return script_folder_; }

    // A typed line (not a "//" command): split at the separator, "#N" repeats, aliases expanded.
    script_input_result process_input(const std::string& typed);
    // A received line: triggers matched against its plain text; their actions run.
    script_line_result process_line(const received_line& line);
    // A prompt (a line left unfinished for a quiet time, or marked by the game): the prompt triggers
    // matched against it; their actions run (a prompt is on the display already: no gag, no
    // highlight).
    void process_prompt(const received_line& line);
    // False while no trigger exists: received lines then need no matching at all.
    bool has_triggers() const { return !triggers.all().empty(); }
    // The main loop's clock, in milliseconds: due timers run.
    void tick(uint64_t now_ms);
    // The game model changed: the watches look at it and those whose condition became true (or whose
    // field changed) run their actions.
    void model_changed();
    // A watch the player or a script just made takes the model as it is (watch_set::prime).
    void prime_watch(int id);
    bool key_bound(const std::string& key) const { return keys.find(key) != nullptr; }
    // Runs the key's binding; false when the key is not bound.
    bool run_key(const std::string& key);
    // An event of script_events.h: its handlers run with (event, argument, second). An event raised
    // while its own handlers run (a "speech_said" handler that speaks) is not delivered again, and a
    // paced event's handler that runs too often is switched off (the loop guard).
    void fire_event(const std::string& event, const std::string& argument = "",
                    const std::string& second = "");
    // Whether any script listens for the event (the shell skips the work of an unheard one).
    bool has_handlers(const std::string& event) const;

    // Persistence of what is not made by scripts. Save and load use the character's file; the text
    // format is in automation_file.h.
    bool save();
    // The player's items and, when the character has any, its Lua scripts in one file
    // (character_bundle.h); `scripts` gets how many scripts went in.
    bool export_to(const std::string& path, int* scripts = nullptr);
    // What an export file (or an older automation file) holds, item by item and script by script,
    // without adding anything: the lines to show before the player confirms.
    std::string describe_import(const std::string& path);
    // Adds what the file holds, writes its scripts into the script folder and runs the scripts again;
    // the return is the line to show (how many loaded, what was skipped or not written).
    std::string import_from(const std::string& path);
    // Saves qv.store with the crash-safe save (a script's qv.save_store(), the log-off, the exit).
    // A store that cannot be kept (too big, a function in it) is refused with one line; `why` says
    // why. Nothing is written for an empty store that never had a file.
    bool save_store(std::string* why = nullptr);
    const std::string& store_path() const { return store_path_; }

    // For the qv table and the commands.
    void send_from_script(const std::string& commands);
    // Commands already split (a trigger's, whose captures must not split further).
    void send_commands(const std::vector<std::string>& commands);
    void report(const std::string& line);
    void echo(const std::string& text, uint32_t rgb) { port_.echo(text, rgb); }
    script_port& port() { return port_; }
    game_read_port* game() { return game_; }
    lua_sandbox& lua() { return lua_; }
    void add_event_handler(const std::string& event, int ref) { handlers_[event].push_back({ref}); }
    // Scripts' aliases and triggers: how many, and the bytes their compiled patterns hold.
    size_t script_pattern_count() const;
    size_t script_pattern_bytes() const;
    bool run_lua(const std::string& code) { return lua_.run_string(code, "//lua"); }

    alias_set aliases;
    trigger_set triggers;
    watch_set watches;
    timer_set timers;
    key_bindings keys;
    // What scripts show under the game's status lines (qv.status); gone with the scripts at a reload.
    script_status_lines status;

  private:
    // The loop guard: false (and the trigger switched off, with one line) once a trigger that sends
    // fired more than trigger_fire_limit_per_second times in the second up to `now`.
    bool may_fire(trigger_def& trigger, uint64_t now);
    struct expansion_state {
        std::vector<std::string>& out;
        std::vector<const alias_def*> active;  // the aliases being expanded, outermost first
        bool depth_cut = false, too_many = false;
        int steps = 0;
        line_output_budget budget;
    };
    void expand(const std::string& command, expansion_state& state);
    void run_action(const std::string& send, int lua_ref, const std::function<int(lua_State*)>& args);
    std::string load_file(const std::string& path, bool replace);
    // The player's items as automation text in `path`, with the crash-safe save.
    bool write_automation_file(const std::string& path);
    // Export and import (scripting_core_sharing.cpp): the character's scripts as bundled files, and
    // one bundled script written into the script folder (an empty return) or why not.
    std::vector<bundled_script> gather_scripts(std::string* problems);
    std::string write_bundled_script(const bundled_script& script);
    void drop_script_owned();
    void load_store();
    // Multi-line triggers: the line joins the recent lines while any exist (true then).
    bool keep_recent_lines(std::string_view plain);
    bool match_recent_lines(trigger_def& trigger, const trigger_line_budget& budget,
                            std::vector<std::pair<size_t, size_t>>* groups, std::string* window,
                            size_t* newest_at);

    script_port& port_;
    game_read_port* game_;
    lua_sandbox lua_;
    std::string separator_ = ";;";
    std::string automation_path_, script_folder_, store_path_;
    // The store as last read from the file or the state (the state's table is the live one).
    store_value store_;
    struct event_handler {
        int ref = 0;
        bool enabled = true;
        uint64_t window_start_ms = 0;
        int runs_in_window = 0;
    };
    std::map<std::string, std::vector<event_handler>> handlers_;
    std::vector<std::string> firing_;  // events whose handlers are running, outermost first
    uint64_t send_window_start_ = 0;
    int sent_in_window_ = 0;
    bool send_cut_reported_ = false;
    int line_depth_ = 0;
    uint64_t lines_received_ = 0;  // received lines so far, numbering them for the "and" triggers
    std::vector<char> literals_found_;  // per line: which triggers' required bytes it holds
    recent_lines recent_;
    const received_line* current_line_ = nullptr;  // the line process_line is matching
    uint64_t multi_line_checked_at_ = ~uint64_t(0);  // triggers.changes() when last counted
    bool multi_line_triggers_ = false;
};
