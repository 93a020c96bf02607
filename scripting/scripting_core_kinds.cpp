// The core's side of multi-line and prompt triggers (trigger_kinds.h).
#include <lua.hpp>

#include "foundation/clock.h"
#include "scripting/scripting_core.h"

// Notes whether a multi-line trigger exists, recounting only when triggers.changes() differs from
// the count it last saw; the starting value of all ones forces a count on the first line. Returns
// true when the line was added to the recent lines.
bool scripting_core::keep_recent_lines(std::string_view plain) {
    if (multi_line_checked_at_ != triggers.changes()) {
        multi_line_checked_at_ = triggers.changes();
        multi_line_triggers_ = false;
        for (const auto& trigger : triggers.all())
            multi_line_triggers_ = multi_line_triggers_ || trigger->lines > 1;
        // With no multi-line trigger left, the kept lines are dropped rather than held.
        if (!multi_line_triggers_)
            recent_.clear();
    }
    if (!multi_line_triggers_)
        return false;
    recent_.add(plain);
    return true;
}

// Joins the recent lines from the trigger's first unused one, at most trigger.lines of them;
// newest_at gets the offset where the newest line starts in the window, and groups are offsets
// into that window.
bool scripting_core::match_recent_lines(trigger_def& trigger, const trigger_line_budget& budget,
                                        std::vector<std::pair<size_t, size_t>>* groups, std::string* window,
                                        size_t* newest_at) {
    *window = recent_.joined(trigger.first_unused_line, trigger.lines, newest_at);
    script_match match;
    if (bounded_search(*trigger.regex, *window, budget, &match) != trigger_search::matched)
        return false;
    // A match wholly in older lines was there a line ago: it waits for the lines that follow.
    if (match.groups[0].second < *newest_at)
        return false;
    if (trigger.colour_index >= 0) {
        // Maps the match into the newest line for the colour test: with newest_at 40 and a match
        // at 35..50, the test covers 0..10 of the current line, and the part in older lines is cut
        // off.
        const size_t begin = match.groups[0].first > *newest_at ? match.groups[0].first - *newest_at : 0;
        const size_t end = match.groups[0].second > *newest_at ? match.groups[0].second - *newest_at : 0;
        // A match that ends right where the newest line starts leaves end 0 and is refused.
        if (end <= begin || current_line_ == nullptr ||
            !shown_in_colour(*current_line_, begin, end, trigger.colour_index))
            return false;
    }
    // The lines are used up: the next match needs lines after these.
    trigger.first_unused_line = recent_.newest_serial() + 1;
    *groups = match.groups;
    return true;
}

// Two passes: the first only collects matches, and the second looks each trigger up again by id.
// An earlier action (a send or a script) may have removed or disabled a trigger before its turn.
void scripting_core::process_prompt(const received_line& line) {
    // Prompts are capped at max_trigger_line bytes, as received lines are.
    const std::string_view text =
        std::string_view(line.plain).substr(0, std::min(line.plain.size(), max_trigger_line));
    std::vector<std::pair<int, std::vector<std::string>>> fired;
    const trigger_line_budget budget;
    script_match match;
    for (auto& trigger : triggers.all()) {
        if (!trigger->prompt || !trigger->enabled ||
            (!trigger->group.empty() && !triggers.group_enabled(trigger->group)))
            continue;
        if (bounded_search(*trigger->regex, text, budget, &match) != trigger_search::matched)
            continue;
        if (trigger->colour_index >= 0 &&
            !shown_in_colour(line, match.groups[0].first, match.groups[0].second, trigger->colour_index))
            continue;
        std::vector<std::string> captures;
        for (size_t i = 0; i < match.groups.size(); i++) captures.emplace_back(match.group(text, i));
        fired.emplace_back(trigger->id, std::move(captures));
    }
    const uint64_t now = get_time_ms();
    // One output budget is shared by every trigger that fires on this prompt.
    line_output_budget output;
    const std::string plain(text);
    for (const auto& [id, captures] : fired) {
        trigger_def* trigger = triggers.find_id(id);
        if (trigger == nullptr || !trigger->enabled)
            continue;
        if (!may_fire(*trigger, now))
            continue;
        if (!trigger->sound.empty())
            port_.play_sound(trigger->sound);
        if (trigger->speak)
            port_.speak(plain);
        if (!trigger->tab.empty())
            port_.echo_to(trigger->tab, plain, false);
        if (trigger->notify)
            port_.notify(plain);
        const std::vector<std::string> commands =
            trigger_commands(trigger->send, captures, separator_, output);
        const int ref = trigger->lua_ref;
        const bool once = trigger->once;
        // A once-trigger without a script goes before its commands are sent. One with a script
        // goes after the call, and its ref is released only if this removal succeeded, not when
        // the script removed the trigger itself.
        if (once && !ref)
            triggers.remove_id(id);
        send_commands(commands);
        if (ref) {
            const std::vector<std::string> kept = captures;
            lua_.call_ref(ref, [&](lua_State* L) {
                lua_createtable(L, static_cast<int>(kept.size()), 2);
                for (size_t i = 0; i < kept.size(); i++) {
                    lua_pushlstring(L, kept[i].data(), kept[i].size());
                    // Index 0 holds the whole match and the capture groups follow from 1.
                    lua_rawseti(L, -2, static_cast<lua_Integer>(i));
                }
                lua_pushlstring(L, plain.data(), plain.size());
                lua_setfield(L, -2, "line");
                // Tells the handler it was called for a prompt.
                lua_pushboolean(L, 1);
                lua_setfield(L, -2, "prompt");
                return 1;
            });
            if (once && triggers.remove_id(id))
                lua_.release(ref);
        }
    }
}
