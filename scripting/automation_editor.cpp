/*
 * Lists and edits the player's own aliases, triggers, timers, keys and watches on top of the
 * scripting core's sets. Every index from the dialog counts only items not made by scripts, so
 * each lookup goes through nth_player_item, which skips script items in the order the core keeps
 * them; items() filters the same way, so index i of items(kind) names the same item. For aliases,
 * triggers, keys and watches, store adds the new item before it removes the old one, so a refused
 * item leaves the old one in place. Every successful change ends in save(), which writes through
 * the core.
 */
#include "scripting/automation_editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scripting/automation_file.h"
#include "scripting/scripting_core.h"
#include "scripting/trigger_kinds.h"

namespace {

// The "%g" format is the one write_automation uses, so the dialog shows the seconds as they are
// saved: 30 gives "30", 1.5 gives "1.5", and 0.1234567 is cut to six significant digits,
// "0.123457".
std::string seconds_text(double seconds) {
    char text[64];
    snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The player's item number `index` of a container whose items say from_script (pointers or values).
template <typename Container, typename FromScript>
auto nth_player_item(Container& all, int index, FromScript from_script) -> decltype(&*all.begin()) {
    // The count goes up only for player items, and the post-increment compares before counting.
    // With [script, A, B] and index 1, A compares 0 against 1 and moves the count to 1, then B
    // compares 1 against 1 and is returned. A negative index or one past the last player item
    // gives nullptr.
    int seen = 0;
    for (auto& item : all) {
        if (from_script(item))
            continue;
        if (seen++ == index)
            return &item;
    }
    return nullptr;
}

alias_def* nth_alias(scripting_core& core, int index) {
    // Alias elements are unique_ptr, so found points at the pointer and get() reaches the alias
    // itself.
    auto* found = nth_player_item(core.aliases.all(), index, [](const auto& a) { return a->from_script; });
    return found ? found->get() : nullptr;
}

trigger_def* nth_trigger(scripting_core& core, int index) {
    auto* found = nth_player_item(core.triggers.all(), index, [](const auto& t) { return t->from_script; });
    return found ? found->get() : nullptr;
}

// Timers are held by value, so the element pointer is already the timer.
const timer_def* nth_timer(scripting_core& core, int index) {
    return nth_player_item(core.timers.all(), index, [](const timer_def& t) { return t.from_script; });
}

// Key entries are (name, binding) pairs, so the binding is the pair's second member.
const key_binding* nth_key(scripting_core& core, int index) {
    auto* found =
        nth_player_item(core.keys.all(), index, [](const auto& entry) { return entry.second.from_script; });
    return found ? &found->second : nullptr;
}

watch_def* nth_watch(scripting_core& core, int index) {
    auto* found = nth_player_item(core.watches.all(), index, [](const auto& w) { return w->from_script; });
    return found ? found->get() : nullptr;
}

// The reason is written only when error is non-null. The result is always false, so a caller can
// return fail(...) directly.
bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

}  // namespace

// Copies each player item's fields into an automation_item. The loops follow the same order and
// the same from_script filter as the nth_* lookups, so a row's position is the index that store,
// remove and set_enabled expect.
std::vector<automation_item> automation_editor::items(automation_kind kind) const {
    std::vector<automation_item> out;
    switch (kind) {
        case automation_kind::alias:
            for (const auto& a : core_.aliases.all())
                if (!a->from_script)
                    out.push_back({a->pattern, a->expansion, a->enabled});
            break;
        case automation_kind::trigger:
            for (const auto& t : core_.triggers.all()) {
                if (t->from_script)
                    continue;
                // Brace order follows automation_item: pattern, send, enabled, group, highlight,
                // sound. The fields for kinds of trigger are copied one by one below.
                automation_item item{t->pattern, t->send, t->enabled, t->group, t->highlight, t->sound};
                item.once = t->once;
                item.gag = t->gag;
                item.speak = t->speak;
                item.speak_urgent = t->speak_urgent;
                item.lines = t->lines;
                item.prompt = t->prompt;
                item.colour = t->colour;
                item.tab = t->tab;
                item.within = t->within;
                item.notify = t->notify;
                out.push_back(item);
            }
            break;
        case automation_kind::timer:
            for (const auto& t : core_.timers.all()) {
                if (t.from_script)
                    continue;
                // The seconds become the pattern field as text, and store parses them back with
                // strtod.
                automation_item item{seconds_text(t.seconds), t.send, t.enabled};
                item.repeat = t.repeat;
                out.push_back(item);
            }
            break;
        case automation_kind::key:
            for (const auto& [name, key] : core_.keys.all())
                if (!key.from_script)
                    out.push_back({name, key.send, key.enabled});
            break;
        case automation_kind::watch:
            for (const auto& w : core_.watches.all()) {
                if (w->from_script)
                    continue;
                // Watches have no highlight, so an empty string fills that slot.
                automation_item item{w->text, w->send, w->enabled, w->group, "", w->sound};
                item.once = w->once;
                item.speak = w->speak;
                out.push_back(item);
            }
            break;
    }
    return out;
}

// A switched-off item starts with "[off] ". An alias k with "kill %1" gives "k  ->  kill %1".
std::string automation_editor::row_text(automation_kind kind, const automation_item& item) {
    std::string row = item.enabled ? "" : "[off] ";
    switch (kind) {
        case automation_kind::alias:
        case automation_kind::key:
            row += item.pattern + "  ->  " + item.send;
            break;
        case automation_kind::trigger: {
            row += item.pattern;
            if (!item.send.empty())
                row += "  ->  " + item.send;
            std::string options = trigger_options_text(item.once, item.gag, item.speak, item.group,
                                                       item.highlight, item.sound, item.speak_urgent);
            const std::string beyond =
                trigger_kind_options_text(item.lines, item.prompt, item.colour, item.tab, item.within, item.notify);
            // The two option texts are joined by a space only when both are non-empty, so "once
            // gag" and an empty kind text stay "once gag".
            if (!beyond.empty())
                options += (options.empty() ? "" : " ") + beyond;
            if (!options.empty())
                row += "  (" + options + ")";
            break;
        }
        case automation_kind::timer:
            // With repeat set and pattern "30", the row reads "every 30 s  ->  ..."; otherwise it
            // reads "once after 30 s  ->  ...".
            row += (item.repeat ? "every " : "once after ") + item.pattern + " s  ->  " + item.send;
            break;
        case automation_kind::watch: {
            row += "when " + item.pattern;
            if (!item.send.empty())
                row += "  ->  " + item.send;
            // Watches have neither gag nor highlight, so false and "" are passed for those two.
            const std::string options = trigger_options_text(item.once, false, item.speak, item.group, "", item.sound);
            if (!options.empty())
                row += "  (" + options + ")";
            break;
        }
    }
    return row;
}

bool automation_editor::store(automation_kind kind, int index, const automation_item& item,
                              std::string* error) {
    // A negative index means adding; any other value must name a current player item, or the
    // kind's branch refuses with "gone".
    const bool adding = index < 0;
    // Aliases, timers and keys do nothing without commands. A trigger may act only through gag,
    // sound or speech, and a watch is checked on the next line.
    if (kind != automation_kind::trigger && kind != automation_kind::watch && item.send.empty())
        return fail(error, "There is nothing to send.");
    // A watch must have at least one of commands, speech or a sound.
    if (kind == automation_kind::watch && item.send.empty() && !item.speak && item.sound.empty())
        return fail(error, "The watch does nothing: give it commands, a sound or speech.");
    switch (kind) {
        case automation_kind::alias: {
            // The old alias is looked up before add, because add may change the list.
            const alias_def* old = adding ? nullptr : nth_alias(core_, index);
            if (!adding && !old)
                return fail(error, "That alias is gone.");
            // The old pattern is copied because add replaces an alias of the same pattern, which
            // can be the one old points to.
            const std::string old_pattern = old ? old->pattern : "";
            std::string why;
            // A script reference of 0 and from_script false mark this as the player's item. When
            // the pattern is unchanged, add replaces the old alias in place.
            if (!core_.aliases.add(item.pattern, item.send, 0, false, &why))
                return fail(error, "Alias '" + item.pattern + "': " + why);
            // The old alias is removed only after the new one was accepted, and only when the
            // pattern changed, so a refused pattern keeps the old alias.
            if (!adding && old_pattern != item.pattern)
                core_.aliases.remove(old_pattern);
            // add takes no enabled flag, so the switch is set afterwards by pattern.
            core_.aliases.set_enabled(item.pattern, item.enabled);
            break;
        }
        case automation_kind::trigger: {
            const trigger_def* old = adding ? nullptr : nth_trigger(core_, index);
            if (!adding && !old)
                return fail(error, "That trigger is gone.");
            // The id and the pattern are copied before add for the same reason as for aliases.
            const int old_id = old ? old->id : 0;
            const std::string old_pattern = old ? old->pattern : "";
            trigger_options options;
            options.send = item.send;
            options.group = item.group;
            options.highlight = item.highlight;
            options.sound = item.sound;
            options.once = item.once;
            options.gag = item.gag;
            options.speak = item.speak;
            options.speak_urgent = item.speak_urgent;
            options.lines = item.lines;
            options.prompt = item.prompt;
            options.colour = item.colour;
            options.tab = item.tab;
            options.within = item.within;
            options.notify = item.notify;
            // The trigger set takes "off" rather than "enabled", so the flag is inverted here.
            options.off = !item.enabled;
            std::string why;
            if (!core_.triggers.add(item.pattern, options, &why))
                return fail(error, "Trigger '" + item.pattern + "': " + why);
            // The old trigger is removed by id, and only when the pattern changed and the new
            // trigger was accepted.
            if (!adding && old_pattern != item.pattern)
                core_.triggers.remove_id(old_id);
            break;
        }
        case automation_kind::timer: {
            const timer_def* old = adding ? nullptr : nth_timer(core_, index);
            if (!adding && !old)
                return fail(error, "That timer is gone.");
            // strtod must consume the whole text: "2.5" passes, while "5s" (where *end is 's'),
            // "", "0", negatives, infinity and NaN are refused before anything changes.
            char* end = nullptr;
            const double seconds = strtod(item.pattern.c_str(), &end);
            if (item.pattern.empty() || *end || !std::isfinite(seconds) || seconds <= 0)
                return fail(error, "'" + item.pattern + "' is not a number of seconds.");
            // The old timer is removed only after the seconds passed the check. A new timer is
            // then added with a new id.
            if (old)
                core_.timers.remove(old->id);
            const int id = core_.timers.add(seconds, item.repeat, item.send, 0, false);
            // add returns the new timer's id, and enabled is set on the timer it names.
            core_.timers.find_id(id)->enabled = item.enabled;
            break;
        }
        case automation_kind::key: {
            const key_binding* old = adding ? nullptr : nth_key(core_, index);
            if (!adding && !old)
                return fail(error, "That key is gone.");
            // An empty result means the text is no key name. Otherwise the canonical form is
            // bound, so "ctrl+k" and "Ctrl+K" name one key.
            const std::string name = normalise_key_name(item.pattern);
            if (name.empty())
                return fail(error,
                            "'" + item.pattern + "' is not a key name (such as F5, Ctrl+K, Alt+1, KP_5).");
            const std::string old_name = old ? old->key : "";
            core_.keys.bind(name, item.send, 0, false);
            // The old binding is dropped only when the normalised name differs; binding the same
            // name replaces its commands.
            if (!adding && old_name != name)
                core_.keys.unbind(old_name);
            // bind takes no enabled flag, so the binding is looked up again to set it.
            core_.keys.find_any(name)->enabled = item.enabled;
            break;
        }
        case automation_kind::watch: {
            const watch_def* old = adding ? nullptr : nth_watch(core_, index);
            if (!adding && !old)
                return fail(error, "That watch is gone.");
            const int old_id = old ? old->id : 0;
            const std::string old_text = old ? old->text : "";
            watch_options options;
            options.send = item.send;
            options.group = item.group;
            options.sound = item.sound;
            options.once = item.once;
            options.speak = item.speak;
            options.off = !item.enabled;
            std::string why;
            // An id of 0 means the watch was refused and why holds the reason.
            const int id = core_.watches.add(item.pattern, options, &why);
            if (!id)
                return fail(error, "Watch '" + item.pattern + "': " + why);
            core_.prime_watch(id);
            // The old text is compared with the text the set stored for the new id, not with
            // item.pattern, and only a different text removes the old watch by its id.
            if (!adding && old_text != core_.watches.find_id(id)->text)
                core_.watches.remove_id(old_id);
            break;
        }
    }
    // save runs only after a change was accepted. If it fails, the change stays in memory and the
    // error says so.
    return save(error);
}

bool automation_editor::remove(automation_kind kind, int index, std::string* error) {
    bool removed = false;
    switch (kind) {
        case automation_kind::alias:
            if (const alias_def* a = nth_alias(core_, index))
                removed = core_.aliases.remove(std::string(a->pattern));
            break;
        case automation_kind::trigger:
            if (const trigger_def* t = nth_trigger(core_, index))
                removed = core_.triggers.remove_id(t->id);
            break;
        case automation_kind::timer:
            if (const timer_def* t = nth_timer(core_, index))
                removed = core_.timers.remove(t->id);
            break;
        case automation_kind::key:
            if (const key_binding* k = nth_key(core_, index))
                removed = core_.keys.unbind(std::string(k->key));
            break;
        case automation_kind::watch:
            if (const watch_def* w = nth_watch(core_, index))
                removed = core_.watches.remove_id(w->id);
            break;
    }
    // False here covers both an index that no longer names a player item and a set that reports
    // nothing removed.
    if (!removed)
        return fail(error, "That item is gone.");
    return save(error);
}

bool automation_editor::set_enabled(automation_kind kind, int index, bool on, std::string* error) {
    bool found = false;
    switch (kind) {
        case automation_kind::alias:
            if (alias_def* a = nth_alias(core_, index))
                found = true, a->enabled = on;
            break;
        case automation_kind::trigger:
            if (trigger_def* t = nth_trigger(core_, index)) {
                found = true;
                t->enabled = on;
                t->fires_in_window = 0;  // a trigger cut for firing on its own output starts afresh
            }
            break;
        case automation_kind::timer:
            if (const timer_def* t = nth_timer(core_, index))
                found = true, core_.timers.find_id(t->id)->enabled = on;
            break;
        case automation_kind::key:
            if (const key_binding* k = nth_key(core_, index))
                found = true, core_.keys.find_any(k->key)->enabled = on;
            break;
        case automation_kind::watch:
            if (watch_def* w = nth_watch(core_, index)) {
                found = true;
                w->enabled = on;
                // As for triggers, the count of fires in the current window is cleared when the
                // watch is switched.
                w->fires_in_window = 0;
            }
            break;
    }
    if (!found)
        return fail(error, "That item is gone.");
    return save(error);
}

// core_.save() failing leaves every change in memory. The message names the two cases the core can
// report.
bool automation_editor::save(std::string* error) {
    if (core_.save())
        return true;
    return fail(error,
                "Changed for this session only: no character is logged in, or the character's file "
                "could not be written.");
}
