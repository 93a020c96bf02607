/*
 * Builds the Lua API that scripts see: a global `qv` table whose functions send commands, echo
 * text, define aliases, triggers, watches, timers, key bindings and event handlers, drive status
 * lines and sounds, plus a `qv.game` subtable of read-only game views and a replacement `print`.
 * `install_qv_api` stores the `scripting_core` pointer in the registry, and every function finds
 * it again through `core_of`. Definitions that take an action may keep a Lua function as a
 * reference. That reference is released on refusal, on removal and when a new definition replaces
 * an old one. Each function reads and checks its Lua arguments first, does its C++ work in a
 * closed block, and only then pushes results or raises.
 */
#include "scripting/lua_qv_api.h"

#include <cstdint>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scripting/lua_bounded_library.h"
#include "scripting/script_events.h"
#include "scripting/scripting_core.h"
#include "scripting/trigger_kinds.h"

namespace {

// Registry field under which `install_qv_api` leaves the core pointer as light userdata.
const char* const core_key = "qv.core";

// Reads the pointer back from the registry and pops it, leaving the stack as it was. It assumes
// `install_qv_api` has run on this state; otherwise the userdata read is null and the dereference
// has nothing behind it.
scripting_core& core_of(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, core_key);
    auto* core = static_cast<scripting_core*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *core;
}

// Lua reports errors with longjmp, which skips C++ destructors. So every function here first reads
// and checks its Lua arguments (which may raise), then does its C++ work in a block that ends before
// anything is pushed or raised again; texts cross that boundary in fixed buffers.

struct lua_action {
    // An empty command string together with ref 0 is what an absent or nil action yields.
    const char* send = "";
    int ref = 0;
};

// The action argument: a string of commands, or a function (kept; its reference).
lua_action read_action(lua_State* L, int index) {
    // A function is copied to the top of the stack and handed to `keep_function`, whose result
    // becomes the action's reference. A nil or absent argument leaves both defaults. Any other
    // value goes through `luaL_checkstring`, so a number becomes its text and anything else
    // raises.
    lua_action action;
    if (lua_isfunction(L, index)) {
        lua_pushvalue(L, index);
        action.ref = core_of(L).lua().keep_function(L);
    } else if (!lua_isnoneornil(L, index)) {
        action.send = luaL_checkstring(L, index);
    }
    return action;
}

// Follows Lua truth, so a string such as "urgent" also counts as true. A missing table or missing
// field gives false.
bool opt_bool(lua_State* L, int table, const char* name) {
    if (!lua_istable(L, table))
        return false;
    lua_getfield(L, table, name);
    const bool value = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return value;
}

// Only a value that is already an integer is taken; a float such as 2.0, or a numeric string,
// gives the fallback.
lua_Integer opt_integer(lua_State* L, int table, const char* name, lua_Integer fallback) {
    if (!lua_istable(L, table))
        return fallback;
    lua_getfield(L, table, name);
    const lua_Integer value = lua_isinteger(L, -1) ? lua_tointeger(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

// The string stays alive while the options table is on the stack.
const char* opt_string(lua_State* L, int table, const char* name) {
    if (!lua_istable(L, table))
        return "";
    lua_getfield(L, table, name);
    const char* value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

using reason_text = char[768];

// A refused definition: one line for the player naming the script line, and nil plus the reason for
// the script.
int refuse(lua_State* L, int ref, const char* what) {
    // The reference is released first, since nothing else will hold it once the definition is
    // refused.
    core_of(L).lua().release(ref);
    lua_Debug ar;
    char where[300] = "";
    // Level 1 is the Lua function that called this C function, so `where` names the script line
    // that made the call. When no debug info is available, `where` stays empty.
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar))
        snprintf(where, sizeof where, "%s:%d: ", ar.short_src, ar.currentline);
    { core_of(L).report(std::string("Script error: ") + where + what); }
    lua_pushnil(L);
    lua_pushstring(L, what);
    return 2;
}

// Before a script's pattern is compiled: the reason it is refused (too many, too long), or empty. The
// compile is paid from the call's budget (this raises when that is spent).
void check_new_pattern(lua_State* L, const char* kind, const char* pattern, size_t length,
                       reason_text reason) {
    // The charged length is capped at `max_script_pattern_bytes`, so an oversized pattern costs
    // the same as one of the maximum length. It is then refused below with a reason instead of
    // being compiled.
    scripting_core& core = core_of(L);
    charge_or_stop(L,
                   scripting_core::pattern_compile_cost +
                       scripting_core::pattern_compile_cost_per_byte *
                           static_cast<int64_t>(std::min(length, scripting_core::max_script_pattern_bytes)),
                   kind);
    // Only the length check fills `reason` and leaves the caller to return nil. The count check
    // raises through `luaL_error` and never returns.
    if (length > scripting_core::max_script_pattern_bytes)
        snprintf(reason, sizeof(reason_text),
                 "%s: a pattern of %zu bytes (scripts' patterns hold at most %zu)", kind, length,
                 scripting_core::max_script_pattern_bytes);
    else if (core.script_pattern_count() >= scripting_core::max_script_patterns)
        // An error rather than nil: a loop making them would otherwise print a line per turn.
        luaL_error(L, "%s: scripts hold %d aliases and triggers already", kind,
                   static_cast<int>(scripting_core::max_script_patterns));
}

// Raised when the patterns scripts hold would not fit beside the Lua state's memory (after the new
// one's reference was released).
int patterns_do_not_fit(lua_State* L, const char* kind, int ref) {
    // `luaL_error` never returns, so the reference has to be released before it.
    core_of(L).lua().release(ref);
    // The shift by 20 turns bytes into MiB; for example 67108864 >> 20 = 64.
    return luaL_error(L, "%s: scripts' patterns would not fit in the %d MiB of memory", kind,
                      static_cast<int>(core_of(L).lua().memory_limit() >> 20));
}

// After it compiled: true when the patterns scripts hold still fit beside the Lua state's memory.
bool patterns_fit(scripting_core& core) {
    // The check is measured after the compile, so the new pattern's bytes are already counted in
    // `script_pattern_bytes`.
    return core.lua().memory_used() + core.script_pattern_bytes() <= core.lua().memory_limit();
}

int qv_send(lua_State* L) {
    const char* commands = luaL_checkstring(L, 1);
    core_of(L).send_from_script(commands);
    return 0;
}

int qv_echo(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    // No second argument, or nil, leaves `no_colour`. A name that `parse_colour` rejects raises
    // and names the colour.
    const char* colour = luaL_optstring(L, 2, nullptr);
    uint32_t rgb = script_port::no_colour;
    if (colour && !parse_colour(colour, &rgb))
        return luaL_error(L, "unknown colour '%s'", colour);
    core_of(L).echo(text, rgb);
    return 0;
}

// qv.echo_to(tab, text): a line for the named tab beside the channel tabs.
int qv_echo_to(lua_State* L) {
    const char* tab = luaL_checkstring(L, 1);
    const char* text = luaL_checkstring(L, 2);
    // The validation message is copied into this fixed buffer so the `std::string` is gone before
    // `luaL_error` jumps out.
    char why[160] = "";
    {
        std::string error;
        if (valid_capture_tab(tab, &error))
            core_of(L).port().echo_to(tab, text, true);
        else
            std::snprintf(why, sizeof why, "qv.echo_to: %s", error.c_str());
    }
    if (why[0] != '\0')
        return luaL_error(L, "%s", why);
    return 0;
}

int qv_alias(lua_State* L) {
    size_t length = 0;
    const char* pattern = luaL_checklstring(L, 1, &length);
    reason_text reason = "";
    // The pattern is checked before the action is read, so a refused pattern has no function
    // reference yet and `refuse` gets 0.
    check_new_pattern(L, "qv.alias", pattern, length, reason);
    if (reason[0])
        return refuse(L, 0, reason);
    const lua_action action = read_action(L, 2);
    bool fits = true;
    {
        std::string error;
        std::vector<int> replaced;
        scripting_core& core = core_of(L);
        // `replaced` collects the references of any definitions this add displaced; they are
        // released below whatever the outcome.
        if (!core.aliases.add(pattern, action.send, action.ref, true, &error, &replaced))
            snprintf(reason, sizeof reason, "alias '%.200s': %s", pattern, error.c_str());
        else if (!patterns_fit(core))
            fits = !core.aliases.remove(pattern);
        for (int ref : replaced) core.lua().release(ref);
    }
    if (!fits)
        return patterns_do_not_fit(L, "qv.alias", action.ref);
    if (reason[0])
        return refuse(L, action.ref, reason);
    lua_pushboolean(L, 1);
    return 1;
}

int qv_trigger(lua_State* L) {
    size_t length = 0;
    const char* pattern = luaL_checklstring(L, 1, &length);
    reason_text reason = "";
    check_new_pattern(L, "qv.trigger", pattern, length, reason);
    if (reason[0])
        return refuse(L, 0, reason);
    // All options are read before `read_action`, so the function is kept only after every argument
    // read has passed.
    const char* group = opt_string(L, 3, "group");
    const char* highlight = opt_string(L, 3, "highlight");
    const char* sound = opt_string(L, 3, "sound");
    // With `speak = "urgent"` the option still counts as true here, and the string comparison
    // below also sets `speak_urgent`.
    const bool once = opt_bool(L, 3, "once"), gag = opt_bool(L, 3, "gag"), speak = opt_bool(L, 3, "speak");
    const bool prompt = opt_bool(L, 3, "prompt");
    const char* colour = opt_string(L, 3, "colour");
    // The American spelling is read only when `colour` is missing or not a string.
    if (*colour == '\0')
        colour = opt_string(L, 3, "color");
    const lua_Integer lines = opt_integer(L, 3, "lines", 1);
    const char* tab = opt_string(L, 3, "tab");
    const lua_Integer within = opt_integer(L, 3, "within", 0);
    const bool notify = opt_bool(L, 3, "notify");
    const lua_action action = read_action(L, 2);
    int id = 0;
    {
        trigger_options options;
        // Any value outside 0..1000 becomes 0: `lines = 5` stays 5, while `lines = 2000` or `-1`
        // gives 0.
        options.lines = lines < 0 || lines > 1000 ? 0 : static_cast<int>(lines);
        options.prompt = prompt;
        options.colour = colour;
        options.tab = tab;
        // Out-of-range values map to -1 rather than 0; the default of 0 passes through unchanged.
        options.within = within < 0 || within > 1000 ? -1 : static_cast<int>(within);
        options.notify = notify;
        options.send = action.send;
        options.lua_ref = action.ref;
        options.group = group;
        options.highlight = highlight;
        options.sound = sound;
        options.once = once;
        options.gag = gag;
        options.speak = speak;
        options.speak_urgent = std::strcmp(opt_string(L, 3, "speak"), "urgent") == 0;
        options.from_script = true;
        std::string error;
        std::vector<int> replaced;
        scripting_core& core = core_of(L);
        // `add` returns 0 on failure, with the reason in `error`; otherwise it returns the new
        // trigger's id.
        id = core.triggers.add(pattern, options, &error, &replaced);
        for (int ref : replaced) core.lua().release(ref);
        if (!id) {
            snprintf(reason, sizeof reason, "trigger '%.200s': %s", pattern, error.c_str());
        } else if (!patterns_fit(core)) {
            core.triggers.remove_id(id);
            // -1 marks the case that compiled but did not fit, which is kept apart from 0 (a
            // refused pattern) in the checks below.
            id = -1;
        }
    }
    if (id < 0)
        return patterns_do_not_fit(L, "qv.trigger", action.ref);
    if (!id)
        return refuse(L, action.ref, reason);
    lua_pushinteger(L, id);
    return 1;
}

// qv.watch(condition, commands or function(m) [, {group=, once=, sound=, speak=}]): the watch's id;
// the function gets m.field, m.value and m.previous.
int qv_watch(lua_State* L) {
    size_t length = 0;
    const char* condition = luaL_checklstring(L, 1, &length);
    int script_watches = 0;
    // Adding the `from_script` flags counts only script-made watches. The limit reuses
    // `max_script_patterns` but is counted apart from aliases and triggers.
    for (const auto& watch : core_of(L).watches.all()) script_watches += watch->from_script;
    if (script_watches >= int(scripting_core::max_script_patterns))
        luaL_error(L, "qv.watch: scripts hold %d watches already", script_watches);
    // The length limit is the patterns' limit; the condition is not charged or compiled here.
    if (length > scripting_core::max_script_pattern_bytes)
        return refuse(L, 0, "qv.watch: a condition that long is no condition");
    const char* group = opt_string(L, 3, "group");
    const char* sound = opt_string(L, 3, "sound");
    const bool once = opt_bool(L, 3, "once"), speak = opt_bool(L, 3, "speak");
    const lua_action action = read_action(L, 2);
    reason_text reason = "";
    int id = 0;
    {
        watch_options options;
        options.send = action.send;
        options.lua_ref = action.ref;
        options.group = group;
        options.sound = sound;
        options.once = once;
        options.speak = speak;
        options.from_script = true;
        std::string error;
        std::vector<int> replaced;
        scripting_core& core = core_of(L);
        id = core.watches.add(condition, options, &error, &replaced);
        for (int ref : replaced) core.lua().release(ref);
        // `prime_watch` runs only for a watch that was actually added.
        if (id)
            core.prime_watch(id);
        if (!id)
            snprintf(reason, sizeof reason, "watch '%.200s': %s", condition, error.c_str());
    }
    if (!id)
        return refuse(L, action.ref, reason);
    lua_pushinteger(L, id);
    return 1;
}

int qv_remove_watch(lua_State* L) {
    const int id = static_cast<int>(luaL_checkinteger(L, 1));
    // Ids of the player's own watches are treated as unknown, so the call returns false for them.
    const watch_def* watch = core_of(L).watches.find_id(id);
    // The player's saved watches are not the scripts' to remove.
    if (watch && !watch->from_script)
        watch = nullptr;
    // The reference is read before `remove_id`, which may destroy the definition it lives in.
    const int ref = watch ? watch->lua_ref : 0;
    const bool removed = watch && core_of(L).watches.remove_id(id);
    // This runs even when no watch matched, in which case ref is 0.
    core_of(L).lua().release(ref);
    lua_pushboolean(L, removed);
    return 1;
}

int qv_remove_trigger(lua_State* L) {
    const int id = static_cast<int>(luaL_checkinteger(L, 1));
    const trigger_def* trigger = core_of(L).triggers.find_id(id);
    // The player's saved triggers are not the scripts' to remove.
    if (trigger && !trigger->from_script)
        trigger = nullptr;
    // Same order as in `qv_remove_watch`: the ref is read before the definition can go, and player
    // triggers count as not found.
    const int ref = trigger ? trigger->lua_ref : 0;
    const bool removed = trigger && core_of(L).triggers.remove_id(id);
    core_of(L).lua().release(ref);
    lua_pushboolean(L, removed);
    return 1;
}

int qv_enable_group(lua_State* L) {
    const char* group = luaL_checkstring(L, 1);
    // No second argument means enable. A second argument follows Lua truth, so an explicit nil or
    // false disables.
    core_of(L).triggers.set_group_enabled(group, lua_isnone(L, 2) || lua_toboolean(L, 2), true);
    return 0;
}

int qv_timer(lua_State* L) {
    const double seconds = luaL_checknumber(L, 1);
    // `repeat` is read before the action, so keeping a function is the last step that can raise.
    const bool repeat = lua_toboolean(L, 3);
    const lua_action action = read_action(L, 2);
    lua_pushinteger(L, core_of(L).timers.add(seconds, repeat, action.send, action.ref, true));
    return 1;
}

int qv_cancel_timer(lua_State* L) {
    const int id = static_cast<int>(luaL_checkinteger(L, 1));
    int ref = 0;
    // A linear scan; if more than one timer had this id, the last one found would supply the
    // reference.
    for (const timer_def& timer : core_of(L).timers.all())
        if (timer.id == id)
            ref = timer.lua_ref;
    // The reference is released after removal, and it is 0 when no timer matched.
    const bool removed = core_of(L).timers.remove(id);
    core_of(L).lua().release(ref);
    lua_pushboolean(L, removed);
    return 1;
}

int qv_key(lua_State* L) {
    const char* key = luaL_checkstring(L, 1);
    const lua_action action = read_action(L, 2);
    reason_text reason = "";
    {
        std::string error;
        std::vector<int> replaced;
        // `bind` reports its own error text, which is copied as it stands, while displaced
        // bindings' references are released.
        if (!core_of(L).keys.bind(key, action.send, action.ref, true, &error, &replaced))
            snprintf(reason, sizeof reason, "%s", error.c_str());
        for (int ref : replaced) core_of(L).lua().release(ref);
    }
    if (reason[0])
        return refuse(L, action.ref, reason);
    lua_pushboolean(L, 1);
    return 1;
}

int qv_play_sound(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    core_of(L).port().play_sound(name);
    return 0;
}

int qv_speak(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    // The options are a table; anything else, or a missing `urgent` field, uses the normal voice.
    if (opt_bool(L, 2, "urgent"))
        core_of(L).port().speak_urgent(text);
    else
        core_of(L).port().speak(text);
    return 0;
}

// qv.status(name, text [, {value =, max =}]) shows or replaces a status line (with a gauge);
// qv.status(name) removes it. True, or nil and why (the player sees one line).
int qv_status(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    // A nil or absent text means removal. The result is a plain boolean, false when no line had
    // that name.
    if (lua_isnoneornil(L, 2)) {
        bool removed = false;
        {
            scripting_core& core = core_of(L);
            removed = core.status.remove(name);
            if (removed)
                core.port().status_lines_changed();
        }
        lua_pushboolean(L, removed);
        return 1;
    }
    const char* text = luaL_checkstring(L, 2);
    bool has_gauge = false;
    double value = 0, max = 0;
    if (!lua_isnoneornil(L, 3)) {
        luaL_checktype(L, 3, LUA_TTABLE);
        lua_getfield(L, 3, "value");
        lua_getfield(L, 3, "max");
        // Both fields are read before either is checked. `lua_isnumber` also accepts numeric
        // strings, which `lua_tonumber` then converts.
        if (!lua_isnumber(L, -2) || !lua_isnumber(L, -1))
            return luaL_error(L, "qv.status: a gauge is {value = number, max = number}");
        value = lua_tonumber(L, -2);
        max = lua_tonumber(L, -1);
        lua_pop(L, 2);
        has_gauge = true;
    }
    reason_text reason = "";
    {
        std::string why;
        scripting_core& core = core_of(L);
        // Comparing revisions before and after `set` tells the port to redraw only when the set
        // actually changed something.
        const uint64_t before = core.status.revision();
        std::optional<script_gauge> gauge;
        if (has_gauge)
            gauge = script_gauge{value, max};
        if (!core.status.set(name, text, gauge, &why))
            snprintf(reason, sizeof reason, "qv.status: %s", why.c_str());
        else if (core.status.revision() != before)
            core.port().status_lines_changed();
    }
    if (reason[0])
        return refuse(L, 0, reason);
    lua_pushboolean(L, 1);
    return 1;
}

// qv.notify(text): a desktop notice while the window is in the background.
int qv_notify(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    core_of(L).port().notify(text);
    return 0;
}

int qv_on(lua_State* L) {
    const char* event = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The event name is checked before the function is kept, so an unknown event leaves no
    // reference behind.
    const bool known = find_script_event(event) != nullptr;
    if (!known) {
        reason_text reason;
        snprintf(reason, sizeof reason, "no event called '%s'", event);
        return refuse(L, 0, reason);
    }
    lua_pushvalue(L, 2);
    const int ref = core_of(L).lua().keep_function(L);
    core_of(L).add_event_handler(event, ref);
    lua_pushboolean(L, 1);
    return 1;
}

// Each setter expects the target table on top of the stack. It pushes the value, and
// `lua_setfield` stores it into the table now at -2 and pops the value.
void set_string(lua_State* L, const char* name, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, name);
}
void set_number(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}
void set_integer(lua_State* L, const char* name, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}
void set_bool(lua_State* L, const char* name, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, name);
}

void push_ship(lua_State* L, const script_ship_view& ship) {
    // The 13 hash slots match the 13 fields set below, so the table is not resized while it is
    // filled.
    lua_createtable(L, 0, 13);
    set_integer(L, "id", ship.id);
    set_string(L, "name", ship.name);
    set_bool(L, "controlled", ship.controlled);
    set_integer(L, "location_type", ship.location_type);
    set_string(L, "location", ship.location_name);
    set_string(L, "system", ship.system_location);
    set_integer(L, "universe", ship.universe);
    set_number(L, "x", ship.interstellar_x);
    set_number(L, "y", ship.interstellar_y);
    set_number(L, "system_x", ship.insystem_x);
    set_number(L, "system_y", ship.insystem_y);
    set_integer(L, "heading", ship.heading);
    set_number(L, "fuel", ship.fuel);
}

void push_crew(lua_State* L, const script_crew_view& member) {
    // Sized for the eight fields that follow.
    lua_createtable(L, 0, 8);
    set_integer(L, "id", member.id);
    set_string(L, "name", member.name);
    set_bool(L, "controlled", member.controlled);
    set_integer(L, "home_ship", member.home_ship_id);
    set_integer(L, "aboard_ship", member.aboard_ship_id);
    set_string(L, "location", member.location);
    set_string(L, "location_name", member.location_name);
    set_integer(L, "room", member.room);
}

void push_body(lua_State* L, const script_body_view& body) {
    // Sized for the nine fields that follow.
    lua_createtable(L, 0, 9);
    set_string(L, "location", body.location);
    set_string(L, "kind", body.kind);
    set_integer(L, "star_type", body.star_type);
    set_number(L, "x", body.x);
    set_number(L, "y", body.y);
    set_number(L, "orbit_radius", body.orbit_radius);
    set_number(L, "mass", body.mass);
    set_number(L, "radius", body.radius);
    set_number(L, "temperature", body.temperature);
}

template <class View, class Push>
int push_list(lua_State* L, const std::vector<View>& items, Push push) {
    // Lua arrays start at 1: three items become keys 1, 2 and 3, each element table set with
    // `lua_rawseti` so no metamethod runs.
    lua_createtable(L, static_cast<int>(items.size()), 0);
    for (size_t i = 0; i < items.size(); i++) {
        push(L, items[i]);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

// The game's answer is built in C++ and pushed inside a protected call, so that running out of Lua
// memory halfway through frees the C++ copy before the error goes on.
template <class Answer>
int push_answer(lua_State* L, Answer answer, void (*push)(lua_State*, const Answer&)) {
    // The job lives on this C stack frame. The protected function reaches it through light
    // userdata, which stays valid because `lua_pcall` returns before this frame ends.
    struct job {
        const Answer* answer;
        void (*push)(lua_State*, const Answer&);
    } work{&answer, push};
    int status;
    {
        // A lambda without captures converts to a plain `lua_CFunction`. `lua_settop(S, 0)` drops
        // the userdata so the built value is the only one returned.
        lua_pushcfunction(L, [](lua_State* S) -> int {
            auto* w = static_cast<job*>(lua_touserdata(S, 1));
            lua_settop(S, 0);
            w->push(S, *w->answer);
            return 1;
        });
        lua_pushlightuserdata(L, &work);
        // One argument (the userdata) and one result: on success the built value sits where the
        // function was pushed, and on failure the error object does.
        status = lua_pcall(L, 1, 1, 0);
    }
    if (status == LUA_OK)
        return 1;
    if (status == LUA_ERRMEM)
        core_of(L).lua().note_memory_error();
    // Assigning an empty Answer frees the C++ copy now, because the `lua_error` below jumps past
    // this frame's destructors.
    answer = Answer();
    return lua_error(L);
}

template <class View>
void push_optional(lua_State* L, const std::optional<View>& view, void (*push)(lua_State*, const View&)) {
    // An empty optional becomes nil; a present one becomes a full table.
    if (view)
        push(L, *view);
    else
        lua_pushnil(L);
}

void push_optional_ship(lua_State* L, const std::optional<script_ship_view>& ship) {
    push_optional(L, ship, push_ship);
}
void push_optional_crew(lua_State* L, const std::optional<script_crew_view>& member) {
    push_optional(L, member, push_crew);
}
void push_ships(lua_State* L, const std::vector<script_ship_view>& ships) {
    push_list(L, ships, push_ship);
}
void push_crew_list(lua_State* L, const std::vector<script_crew_view>& crew) {
    push_list(L, crew, push_crew);
}
void push_bodies(lua_State* L, const std::vector<script_body_view>& bodies) {
    push_list(L, bodies, push_body);
}

int game_controlled_ship(lua_State* L) {
    // Without a game port the answer is an empty optional, so the script gets nil.
    game_read_port* game = core_of(L).game();
    return push_answer<std::optional<script_ship_view>>(L, game ? game->controlled_ship() : std::nullopt,
                                                        push_optional_ship);
}

int game_controlled_crew(lua_State* L) {
    game_read_port* game = core_of(L).game();
    return push_answer<std::optional<script_crew_view>>(L, game ? game->controlled_crew() : std::nullopt,
                                                        push_optional_crew);
}

int game_ships(lua_State* L) {
    game_read_port* game = core_of(L).game();
    // Without a game port the answer is an empty vector, which the script sees as an empty table.
    return push_answer<std::vector<script_ship_view>>(
        L, game ? game->ships() : std::vector<script_ship_view>{}, push_ships);
}

int game_crew(lua_State* L) {
    game_read_port* game = core_of(L).game();
    return push_answer<std::vector<script_crew_view>>(
        L, game ? game->crew() : std::vector<script_crew_view>{}, push_crew_list);
}

int game_bodies(lua_State* L) {
    game_read_port* game = core_of(L).game();
    return push_answer<std::vector<script_body_view>>(
        L, game ? game->current_system_bodies() : std::vector<script_body_view>{}, push_bodies);
}

int game_star_map_cell(lua_State* L) {
    const lua_Integer x = luaL_checkinteger(L, 1), y = luaL_checkinteger(L, 2);
    // The universe defaults to 1.
    const lua_Integer universe = luaL_optinteger(L, 3, 1);
    game_read_port* game = core_of(L).game();
    // The range checks come before the narrowing casts, so for example x = 2^31 gives nil instead
    // of a wrapped coordinate. The universe must lie in 0..255.
    if (!game || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX || universe < 0 ||
        universe > 255)
        return lua_pushnil(L), 1;
    const std::optional<uint32_t> cell =
        game->star_map_cell(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(universe));
    if (!cell)
        return lua_pushnil(L), 1;
    lua_pushinteger(L, *cell);
    return 1;
}

// qv.save_store(): true, or false and why (the player has seen one line about it already).
int qv_save_store(lua_State* L) {
    char why[256] = "";
    bool saved = false;
    {
        std::string reason;
        saved = core_of(L).save_store(&reason);
        // The reason is copied into the fixed buffer, cut to 255 bytes, before the `std::string`
        // is destroyed.
        std::snprintf(why, sizeof why, "%s", reason.c_str());
    }
    lua_pushboolean(L, saved);
    if (saved)
        return 1;
    lua_pushstring(L, why);
    return 2;
}

// print shows its arguments in the main window, separated by tabs.
int qv_print(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= n; i++) {
        if (i > 1)
            luaL_addchar(&buffer, '\t');
        // `luaL_tolstring` pushes each argument's text, using `__tostring` where present, and
        // `luaL_addvalue` moves it into the buffer. Arguments are joined in order, with a tab
        // between each pair.
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    // The joined string is passed as a C string, so the echo stops at its first zero byte.
    core_of(L).echo(lua_tostring(L, -1), script_port::no_colour);
    return 0;
}

}  // namespace

void install_qv_api(lua_State* L, scripting_core* core) {
    // Every `core_of` call later reads this pointer, so it must be stored before any function
    // below can run.
    lua_pushlightuserdata(L, core);
    lua_setfield(L, LUA_REGISTRYINDEX, core_key);
    static const luaL_Reg functions[] = {{"send", qv_send},
                                         {"echo", qv_echo},
                                         {"echo_to", qv_echo_to},
                                         {"alias", qv_alias},
                                         {"trigger", qv_trigger},
                                         {"remove_trigger", qv_remove_trigger},
                                         {"enable_group", qv_enable_group},
                                         {"timer", qv_timer},
                                         {"cancel_timer", qv_cancel_timer},
                                         {"key", qv_key},
                                         {"play_sound", qv_play_sound},
                                         {"speak", qv_speak},
                                         {"notify", qv_notify},
                                         {"status", qv_status},
                                         {"on", qv_on},
                                         {"save_store", qv_save_store},
                                         {"watch", qv_watch},
                                         {"remove_watch", qv_remove_watch},
                                         {nullptr, nullptr}};
    luaL_newlib(L, functions);
    static const luaL_Reg game_functions[] = {{"controlled_ship", game_controlled_ship},
                                              {"controlled_crew", game_controlled_crew},
                                              {"ships", game_ships},
                                              {"crew", game_crew},
                                              {"bodies", game_bodies},
                                              {"star_map_cell", game_star_map_cell},
                                              {nullptr, nullptr}};
    // The game table is created on top of the `qv` table and stored into it as `qv.game`;
    // `lua_setglobal` then pops the `qv` table into the global.
    luaL_newlib(L, game_functions);
    lua_setfield(L, -2, "game");
    lua_setglobal(L, "qv");
    // This replaces the standard `print`, so output goes to the main window through `echo`.
    lua_register(L, "print", qv_print);
}
