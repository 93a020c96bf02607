// The watches' side of the core: looking at the game model after a change and running the actions of
// those that fire (watch_set.h), with the triggers' limits.
#include <lua.hpp>

#include "foundation/clock.h"
#include "scripting/lua_sandbox.h"
#include "scripting/scripting_core.h"
#include "scripting/typed_line.h"

// Hands the watch the model's current values. Without a game model it does nothing.
void scripting_core::prime_watch(int id) {
    if (game_ != nullptr)
        watches.prime(id, watched_values::read(*game_));
}

// Reads the model once and asks the watches which fire. A watch's group is tested through the
// triggers' groups, so switching off a group silences its triggers and watches alike. A single
// output budget is shared by every fire of this change.
void scripting_core::model_changed() {
    if (watches.all().empty() || game_ == nullptr)
        return;
    const watched_values now = watched_values::read(*game_);
    const std::vector<watch_fire> fired =
        watches.check(now, [this](const std::string& group) { return triggers.group_enabled(group); });
    if (fired.empty())
        return;
    const uint64_t now_ms = get_time_ms();
    line_output_budget output;
    for (const watch_fire& fire : fired) {
        // An earlier watch's action may have removed this one.
        watch_def* watch = watches.find_id(fire.id);
        if (watch == nullptr || !watch->enabled)
            continue;
        // Only watches that send commands or call Lua can feed back into the model, so only those
        // are rate-limited.
        const bool can_loop = !watch->send.empty() || watch->lua_ref;
        // Each watch has its own one-second window. The fire after trigger_fire_limit_per_second
        // fires within that window switches the watch off.
        if (can_loop && now_ms - watch->window_start_ms >= 1000) {
            watch->window_start_ms = now_ms;
            watch->fires_in_window = 0;
        }
        if (can_loop && ++watch->fires_in_window > trigger_fire_limit_per_second) {
            watch->enabled = false;
            report("Watch '" + watch->text + "' fired more than " +
                   std::to_string(trigger_fire_limit_per_second) +
                   " times in one second; it is switched off.");
            continue;
        }
        const std::string field = watch_field_name(watch->condition.field);
        const std::string described = field + " " + fire.value;
        if (!watch->sound.empty())
            port_.play_sound(watch->sound);
        if (watch->speak)
            port_.speak(described);
        // %0 is the field and its value, %1 the value, %2 what it was.
        const std::vector<std::string> captures = {described, fire.value, fire.previous};
        const std::vector<std::string> commands = trigger_commands(watch->send, captures, separator_, output);
        // The fields are copied first, so nothing reads through `watch` after it is removed.
        const int ref = watch->lua_ref;
        const int id = watch->id;
        const bool once = watch->once;
        // A once-watch without Lua is removed before its commands are sent, so any changes they
        // cause cannot fire it again.
        if (once && !ref)
            watches.remove_id(id);
        send_commands(commands);
        if (ref) {
            // The function gets one table holding field, value and previous; the 1 is that one
            // argument.
            lua_.call_ref(ref, [&](lua_State* L) {
                lua_createtable(L, 0, 3);
                lua_pushstring(L, field.c_str());
                lua_setfield(L, -2, "field");
                lua_pushstring(L, fire.value.c_str());
                lua_setfield(L, -2, "value");
                lua_pushstring(L, fire.previous.c_str());
                lua_setfield(L, -2, "previous");
                return 1;
            });
            // The reference is released only if this code removed the watch. If the Lua call
            // removed it already, it is not released here.
            if (once && watches.remove_id(id))
                lua_.release(ref);
        }
    }
    // One report covers every watch cut during this change.
    if (output.cut)
        report("A watch's commands came to more than " +
               std::to_string(line_output_budget::max_line_bytes / (1024 * 1024)) +
               " MiB or a command longer than " +
               std::to_string(line_output_budget::max_command_bytes / 1024) + " KiB; the rest was not sent.");
}
