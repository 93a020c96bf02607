/*
 * Connects the shell to the automation sets (aliases, triggers, watches, timers and keys), the Lua
 * state and the script store. set_character reads a character's automation file and store, then
 * calls reload_scripts, which drops what scripts made, carries the live store over, reopens Lua
 * and runs each .lua file in name order. process_input splits and repeats typed text and expands
 * aliases recursively, within count, step, depth and byte budgets. process_line collects every
 * trigger match first and runs the actions afterwards, so actions that change the triggers cannot
 * disturb the scan. Commands from scripts and triggers pass a per-second limit in send_commands,
 * and problems go through report, which both logs and echoes them.
 */
#include "scripting/scripting_core.h"

#include <filesystem>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>

#include "config/safe_file_save.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "platform/fs.h"
#include "scripting/automation_file.h"
#include "scripting/lua_qv_api.h"
#include "scripting/lua_store.h"
#include "scripting/trigger_kinds.h"
#include "scripting/typed_line.h"

namespace {

// The match as a Lua table: [0] whole match (or the alias arguments), [1..] captures, .line the line.
int push_match(lua_State* L, const std::string& line, const std::vector<std::string>& captures) {
    // The size arguments are only hints: index 0 and "line" live outside the array part, and
    // captures 1..n-1 inside it.
    lua_createtable(L, static_cast<int>(captures.size()), 1);
    for (size_t i = 0; i < captures.size(); i++) {
        lua_pushlstring(L, captures[i].data(), captures[i].size());
        // Indexing starts at 0, so the whole match is t[0] and the first capture t[1].
        lua_rawseti(L, -2, static_cast<lua_Integer>(i));
    }
    lua_pushlstring(L, line.data(), line.size());
    lua_setfield(L, -2, "line");
    return 1;
}

// Sizes are shown by integer division of the budget constants into KiB and MiB.
std::string output_cut_text(const std::string& what) {
    return what + " came to a command longer than " +
           std::to_string(line_output_budget::max_command_bytes / 1024) + " KiB or more than " +
           std::to_string(line_output_budget::max_line_bytes / (1024 * 1024)) +
           " MiB in all; the rest was not sent.";
}

// Automation files (the character's own and imported ones) are read whole; what is not a regular file
// of a sane size is refused rather than read: a FIFO would block, /dev/zero would never end.
constexpr size_t max_automation_file = 4u << 20;

bool read_whole_file(const std::string& path, std::string* out, std::string* why) {
    return platform_read_regular_file(path, max_automation_file, out, why);
}

}  // namespace

// Messages the Lua host hands to the callback go through report.
scripting_core::scripting_core(script_port& port, game_read_port* game)
    : port_(port), game_(game), lua_([this](const std::string& line) { report(line); }) {}

scripting_core::~scripting_core() = default;

// Each message goes both to the log and to the main window in its normal colour.
void scripting_core::report(const std::string& line) {
    log_printf("scripting: %s\n", line.c_str());
    port_.echo(line, script_port::no_colour);
}

void scripting_core::set_character(const std::string& automation_path, const std::string& script_folder,
                                   const std::string& store_path) {
    // The previous character's store is saved; its state ends here, so its store is not carried
    // over to the next character by reload_scripts.
    if (lua_.is_open()) {
        // Saving and dropping happen while the old state is still open, before close.
        save_store();
        drop_script_owned();
        lua_.close();
    }
    // The file-defined entries go as well; the new character's file fills them again below.
    aliases.clear();
    triggers.clear();
    watches.clear();
    timers.clear();
    keys.clear();
    automation_path_ = automation_path;
    script_folder_ = script_folder;
    store_path_ = store_path;
    // Loaded before reload_scripts, whose carry-over is skipped because the state was just closed,
    // so the new state gets this character's store.
    load_store();
    if (!automation_path_.empty()) {
        std::string text, why;
        // A character without a file yet is the usual case, not an error.
        if (platform_stat(automation_path_.c_str(), nullptr)) {
            if (read_whole_file(automation_path_, &text, &why)) {
                const automation_load_report loaded =
                    read_automation(text, {aliases, triggers, timers, keys, &watches});
                for (const auto& skipped : loaded.skipped)
                    report("Skipped in " + automation_path_ + ", " + skipped);
            } else {
                report(automation_path_ + " was not read: it " + why + ".");
            }
        }
    }
    // Runs even without an automation path, so scripts load for any character.
    reload_scripts();
}

// from_script adds 1 or 0 to the count.
size_t scripting_core::script_pattern_count() const {
    size_t n = 0;
    for (const auto& trigger : triggers.all()) n += trigger->from_script;
    for (const auto& alias : aliases.all()) n += alias->from_script;
    return n;
}

// A trigger with a regex is counted through it and otherwise through its all_of set; aliases only
// have regexes.
size_t scripting_core::script_pattern_bytes() const {
    size_t bytes = 0;
    for (const auto& trigger : triggers.all())
        if (trigger->from_script && trigger->regex)
            bytes += trigger->regex->memory_size();
        else if (trigger->from_script && trigger->all_of)
            bytes += trigger->all_of->memory_size();
    for (const auto& alias : aliases.all())
        if (alias->from_script && alias->regex)
            bytes += alias->regex->memory_size();
    return bytes;
}

void scripting_core::drop_script_owned() {
    std::vector<int> released;  // the Lua state is closed next, so the references just go
    aliases.remove_script_owned(&released);
    triggers.remove_script_owned(&released);
    watches.remove_script_owned(&released);
    timers.remove_script_owned(&released);
    keys.remove_script_owned(&released);
    handlers_.clear();
    if (!status.lines().empty()) {
        status.clear();
        port_.status_lines_changed();
    }
}

// Returns how many files run_file accepted, or 0 when the state could not be opened or there is no
// script folder.
int scripting_core::reload_scripts() {
    drop_script_owned();
    // What the scripts put in the store carries over to the new state, saved or not.
    if (lua_.is_open()) {
        // Read from the old state before it is reopened; if the read fails, the store from the
        // last load or reload is installed instead.
        store_value live;
        if (read_installed_store(lua_.state(), &live, nullptr))
            store_ = std::move(live);
    }
    if (!lua_.open(script_folder_))
        return 0;
    install_qv_api(lua_.state(), this);
    if (!install_store(lua_.state(), store_))
        report("The script store could not be made: out of memory.");
    if (script_folder_.empty())
        return 0;
    std::vector<std::string> names;
    std::vector<std::string> files;
    if (platform_list_directory(script_folder_.c_str(), &names)) {
        for (const auto& name : names)
            if (name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".lua") == 0)
                files.push_back(name);
    }
    // Byte order, so "10.lua" runs before "2.lua".
    std::sort(files.begin(), files.end());
    int ran = 0;
    for (const auto& name : files)
        if (lua_.run_file(script_folder_ + "/" + name, name))
            ran++;
    return ran;
}

// One state is shared by the whole typed line: output list, budget, step count and the stack of
// aliases being expanded.
void scripting_core::expand(const std::string& command, expansion_state& state) {
    if (state.budget.cut)
        return;
    // Steps count every call, including those that send nothing, so aliases that expand to each
    // other without output still end.
    if (state.out.size() >= max_expanded_commands || ++state.steps > max_expansion_steps) {
        state.too_many = true;
        return;
    }
    const alias_hit hit = aliases.find(command);
    // An alias is not expanded again inside its own expansion: "n" = "n;;look" sends "n" and "look".
    if (!hit.alias || std::find(state.active.begin(), state.active.end(), hit.alias) != state.active.end()) {
        if (state.budget.take_command(command.size()))
            state.out.push_back(command);
        return;
    }
    // Depth is the number of aliases being expanded at once; the stop is reported once per typed
    // line.
    if (static_cast<int>(state.active.size()) >= max_alias_depth) {
        if (!state.depth_cut)
            report("Alias expansion stopped at depth " + std::to_string(max_alias_depth) +
                   " (aliases expanding into each other); not sent: " + command);
        state.depth_cut = true;
        return;
    }
    std::string expansion = hit.alias->expansion;
    // For a Lua alias the function's returned text replaces the stored expansion.
    if (hit.alias->lua_ref) {
        expansion.clear();
        const std::vector<std::string> captures = hit.captures;
        lua_.call_ref(
            hit.alias->lua_ref, [&](lua_State* L) { return push_match(L, command, captures); }, &expansion);
        if (expansion.empty())
            return;  // the function did its own sending, or nothing
    }
    // Measured before it is built: "%0%0%0..." nested a few aliases deep would otherwise ask for
    // gigabytes.
    if (!state.budget.fits(substituted_size(expansion, hit.captures)))
        return;
    // Pushed so that nested uses of this alias go out as written, and popped afterwards so later
    // sibling commands can expand it again.
    state.active.push_back(hit.alias);
    for (const auto& piece : split_commands(substitute_captures(expansion, hit.captures), separator_))
        expand(piece, state);
    state.active.pop_back();
}

script_input_result scripting_core::process_input(const std::string& typed) {
    script_input_result result;
    result.echo = typed;
    // The state writes its commands into result.commands.
    expansion_state state{result.commands};
    bool repeat_cut = false;
    for (const auto& piece : split_commands(typed, separator_)) {
        bool this_cut = false;
        // Each piece may become several copies; this_cut is set when a repeat count was over the
        // limit.
        for (const auto& command : expand_repeat(piece, &this_cut)) expand(command, state);
        repeat_cut |= this_cut;
    }
    // Each problem is reported once, after the whole line is expanded.
    if (repeat_cut)
        report("A repeat count is at most " + std::to_string(typed_repeat_limit) + ".");
    if (state.too_many)
        report("The line expanded to more than " + std::to_string(max_expanded_commands) +
               " commands; the rest were not sent.");
    if (state.budget.cut)
        report(output_cut_text("The line"));
    return result;
}

void scripting_core::send_from_script(const std::string& commands) {
    send_commands(split_commands(commands, separator_));
}

// The window is fixed, not sliding: it restarts once 1000 ms have passed since it began, and a
// dropped batch is reported once per window.
void scripting_core::send_commands(const std::vector<std::string>& commands) {
    const uint64_t now = get_time_ms();
    if (now - send_window_start_ >= 1000) {
        send_window_start_ = now;
        sent_in_window_ = 0;
        send_cut_reported_ = false;
    }
    for (const auto& command : commands) {
        if (sent_in_window_ >= send_limit_per_second) {
            if (!send_cut_reported_)
                report("Scripts sent more than " + std::to_string(send_limit_per_second) +
                       " commands in one second; the rest were dropped.");
            send_cut_reported_ = true;
            // Returning drops the rest of this list as well, not just the one command.
            return;
        }
        sent_in_window_++;
        port_.send(command);
    }
}

// The send text goes out before the function runs.
void scripting_core::run_action(const std::string& send, int lua_ref,
                                const std::function<int(lua_State*)>& args) {
    if (!send.empty())
        send_from_script(send);
    if (lua_ref)
        lua_.call_ref(lua_ref, args);
}

// Only a trigger that sends or runs a script can feed itself (one that highlights or gags may match
// every line of a long listing): past the limit in one second it is switched off, with one line.
bool scripting_core::may_fire(trigger_def& trigger, uint64_t now) {
    const bool can_loop = !trigger.send.empty() || trigger.lua_ref;
    if (!can_loop)
        return true;
    // Each trigger keeps its own one-second window.
    if (now - trigger.window_start_ms >= 1000) {
        trigger.window_start_ms = now;
        trigger.fires_in_window = 0;
    }
    if (++trigger.fires_in_window <= trigger_fire_limit_per_second)
        return true;
    // The trigger stays off until something enables it again.
    trigger.enabled = false;
    report("Trigger '" + trigger.pattern + "' fired more than " + std::to_string(trigger_fire_limit_per_second) +
           " times in one second (does it match its own output?); it is switched off.");
    return false;
}

script_line_result scripting_core::process_line(const received_line& line) {
    script_line_result result;
    // A trigger whose action makes the shell feed a line back in would otherwise recurse without end.
    if (line_depth_ >= 2)
        return result;
    line_depth_++;
    ++lines_received_;
    // Only the first max_trigger_line bytes are searched.
    const std::string_view text =
        std::string_view(line.plain).substr(0, std::min(line.plain.size(), max_trigger_line));
    // Matches are collected here and their actions run in a second loop.
    struct hit {
        trigger_def* trigger;
        int id;
        std::vector<std::pair<size_t, size_t>> groups;
        std::string window;    // a multi-line trigger's lines, which the groups index; else empty
        size_t newest_at = 0;  // where this line begins in the window
    };
    std::vector<hit> hits;
    const uint64_t changes_before = triggers.changes();
    script_match match;
    const trigger_line_budget budget;
    int searches = 0;
    // Finds each trigger's required byte run once per line; the flags are checked below.
    triggers.scanner().scan(text, &literals_found_);
    // When this is false, triggers spanning several lines fall through to a search of this line
    // alone.
    const bool multi_line = keep_recent_lines(text);
    // Held while actions run and cleared before returning.
    current_line_ = &line;
    for (auto& trigger : triggers.all()) {
        if (!trigger->enabled || (!trigger->group.empty() && !triggers.group_enabled(trigger->group)))
            continue;
        if (trigger->prompt)
            continue;  // prompts only (process_prompt)
        if (trigger->all_of) {
            trigger_all_of::completion done;
            // all_of triggers see every line, before the needle filter and the time check.
            if (trigger->all_of->add_line(text, lines_received_, budget, &done))
                hits.push_back({trigger.get(), trigger->id, std::move(done.groups), std::move(done.text)});
            continue;
        }
        if (multi_line && trigger->lines > 1) {
            hit found{trigger.get(), trigger->id, {}};
            if (match_recent_lines(*trigger, budget, &found.groups, &found.window, &found.newest_at))
                hits.push_back(std::move(found));
            continue;
        }
        if (trigger->needle >= 0 && !literals_found_[trigger->needle])
            continue;  // a byte run every match needs is not in the line
        // The clock is read every few searches: most end in microseconds.
        if (++searches % 8 == 0 && budget.spent()) {
            if (!triggers.slow_line_warned)
                report("The triggers spent more than " +
                       std::to_string(trigger_line_budget::per_line.count()) +
                       " ms on one line; the rest of them were skipped for that line.");
            triggers.slow_line_warned = true;
            break;
        }
        const trigger_search r = search_trigger(*trigger, text, budget, &match);
        // With a colour index set, a match counts only if its span is shown in that colour.
        if (r == trigger_search::matched &&
            (trigger->colour_index < 0 ||
             shown_in_colour(line, match.groups[0].first, match.groups[0].second, trigger->colour_index)))
            hits.push_back({trigger.get(), trigger->id, match.groups});
        else if (r == trigger_search::limit_hit && !trigger->limit_warned) {
            trigger->limit_warned = true;
            report("Trigger '" + trigger->pattern +
                   "' gave up on a line (too much backtracking); the line passed unmatched.");
        } else if (r == trigger_search::out_of_time) {
            if (!trigger->limit_warned)
                report("Trigger '" + trigger->pattern + "' was still searching a line after " +
                       std::to_string(trigger_line_budget::per_line.count()) +
                       " ms of matching; it and the triggers after it were skipped for that line.");
            trigger->limit_warned = true;
            break;
        }
    }
    // The clock is read only when some trigger matched.
    const uint64_t now = hits.empty() ? 0 : get_time_ms();
    // One output budget is shared by all triggers' commands for this line.
    line_output_budget output;
    for (const hit& h : hits) {
        // An earlier action may have removed it; the pointer holds while the triggers are unchanged.
        trigger_def* trigger = triggers.changes() == changes_before ? h.trigger : triggers.find_id(h.id);
        if (!trigger || !trigger->enabled)
            continue;
        if (!may_fire(*trigger, now))
            continue;
        // A multi-line match is highlighted where it lies in this line.
        const size_t match_begin = h.groups[0].first > h.newest_at ? h.groups[0].first - h.newest_at : 0;
        const size_t match_end = h.groups[0].second > h.newest_at ? h.groups[0].second - h.newest_at : 0;
        if (!trigger->highlight.empty() && match_end > match_begin) {
            // Offsets in the plain text are converted to a range in the line as received.
            const auto [begin, end] = line.raw_range(match_begin, match_end);
            result.highlights.push_back({begin, end, trigger->highlight_rgb});
        }
        if (trigger->gag)
            result.gag = true;
        if (!trigger->sound.empty())
            port_.play_sound(trigger->sound);
        if (trigger->speak_urgent)
            port_.speak_urgent(line.plain);
        else if (trigger->speak)
            port_.speak(line.plain);
        if (!trigger->tab.empty())
            port_.echo_to(trigger->tab, line.plain, trigger->gag);
        if (trigger->notify)
            port_.notify(line.plain);
        if (trigger->send.empty() && !trigger->lua_ref) {
            // A once trigger with nothing to send or run is removed as soon as it has acted.
            if (trigger->once)
                triggers.remove_id(trigger->id);
            continue;  // highlights and gags need no captures
        }
        std::vector<std::string> captures;
        script_match groups;
        groups.groups = h.groups;
        const std::string_view matched_text = h.window.empty() ? text : std::string_view(h.window);
        // Captures are cut from the window for a multi-line match, otherwise from this line.
        for (size_t i = 0; i < h.groups.size(); i++) captures.emplace_back(groups.group(matched_text, i));
        const std::vector<std::string> commands =
            trigger_commands(trigger->send, captures, separator_, output);
        // Copied before sending or calling, since either may change or remove the trigger.
        const int ref = trigger->lua_ref;
        const bool once = trigger->once;
        const int id = trigger->id;
        // Without a function the trigger is removed before its commands go out; with one, the
        // removal waits until after the call.
        if (once && !ref)
            triggers.remove_id(id);
        const std::string plain = line.plain;
        send_commands(commands);
        if (ref)
            lua_.call_ref(ref, [&](lua_State* L) { return push_match(L, plain, captures); });
        // The handler may have removed its own trigger (qv.remove_trigger released the reference then);
        // releasing again would free a slot the next kept function is given.
        if (once && ref && triggers.remove_id(id))
            lua_.release(ref);
    }
    if (output.cut)
        report(output_cut_text("A line's trigger commands"));
    current_line_ = nullptr;
    line_depth_--;
    return result;
}

void scripting_core::tick(uint64_t now_ms) {
    // One-shot timers release their function after it runs; repeating timers keep it.
    for (const timer_def& timer : timers.tick(now_ms)) {
        run_action(timer.send, timer.lua_ref, [&](lua_State* L) {
            lua_pushinteger(L, timer.id);
            return 1;
        });
        if (!timer.repeat && timer.lua_ref)
            lua_.release(timer.lua_ref);
    }
}

// False when no binding exists for the key.
bool scripting_core::run_key(const std::string& key) {
    const key_binding* binding = keys.find(key);
    if (!binding)
        return false;
    const key_binding copy = *binding;  // the action may rebind the key
    run_action(copy.send, copy.lua_ref, [&](lua_State* L) {
        lua_pushstring(L, copy.key.c_str());
        return 1;
    });
    return true;
}

// Written through velk_safe_file_save; success is reported only once commit succeeds, and a failed
// commit keeps the old file.
bool scripting_core::write_automation_file(const std::string& path) {
    velk_safe_file_save file(path);
    FILE* out = file.open();
    if (!out) {
        report("Could not write " + path + ".");
        return false;
    }
    const std::string text = write_automation({aliases, triggers, timers, keys, &watches});
    fwrite(text.data(), 1, text.size(), out);
    if (!file.commit()) {
        report("Could not write " + path + " (the old file is kept).");
        return false;
    }
    return true;
}

// False without an automation path. Errors from creating the folder are ignored, so such a failure
// shows up when the file is opened.
bool scripting_core::save() {
    if (automation_path_.empty())
        return false;
    // A new character has no configuration folder yet.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(automation_path_).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    return write_automation_file(automation_path_);
}
