#include "scripting/lua_qv_api.h"

#include <lua.hpp>

#include "scripting/scripting_core.h"

namespace {

const char* const core_key = "qv.core";

scripting_core& core_of(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, core_key);
    auto* core = static_cast<scripting_core*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *core;
}

// The action argument: a string of commands, or a function (kept; its reference returned).
void read_action(lua_State* L, int index, std::string* send, int* ref) {
    *ref = 0;
    if (lua_isfunction(L, index)) {
        lua_pushvalue(L, index);
        *ref = core_of(L).lua().keep_function(L);
    } else if (!lua_isnoneornil(L, index)) {
        *send = luaL_checkstring(L, index);
    }
}

bool opt_bool(lua_State* L, int table, const char* name) {
    if (!lua_istable(L, table))
        return false;
    lua_getfield(L, table, name);
    const bool value = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return value;
}

std::string opt_string(lua_State* L, int table, const char* name) {
    if (!lua_istable(L, table))
        return "";
    lua_getfield(L, table, name);
    std::string value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

// A refused definition: one line for the player, and nil plus the reason for the script.
int refuse(lua_State* L, const std::string& what) {
    lua_Debug ar;
    std::string where;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar))
        where = std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    core_of(L).report("Script error: " + where + what);
    lua_pushnil(L);
    lua_pushstring(L, what.c_str());
    return 2;
}

int qv_send(lua_State* L) {
    core_of(L).send_from_script(luaL_checkstring(L, 1));
    return 0;
}

int qv_echo(lua_State* L) {
    uint32_t rgb = script_port::no_colour;
    if (!lua_isnoneornil(L, 2) && !parse_colour(luaL_checkstring(L, 2), &rgb))
        return luaL_error(L, "unknown colour '%s'", lua_tostring(L, 2));
    core_of(L).echo(luaL_checkstring(L, 1), rgb);
    return 0;
}

int qv_alias(lua_State* L) {
    const std::string pattern = luaL_checkstring(L, 1);
    std::string send, error;
    int ref = 0;
    read_action(L, 2, &send, &ref);
    if (!core_of(L).aliases.add(pattern, send, ref, true, &error)) {
        core_of(L).lua().release(ref);
        return refuse(L, "alias '" + pattern + "': " + error);
    }
    lua_pushboolean(L, 1);
    return 1;
}

int qv_trigger(lua_State* L) {
    const std::string pattern = luaL_checkstring(L, 1);
    trigger_options options;
    read_action(L, 2, &options.send, &options.lua_ref);
    options.group = opt_string(L, 3, "group");
    options.highlight = opt_string(L, 3, "highlight");
    options.sound = opt_string(L, 3, "sound");
    options.once = opt_bool(L, 3, "once");
    options.gag = opt_bool(L, 3, "gag");
    options.speak = opt_bool(L, 3, "speak");
    options.from_script = true;
    std::string error;
    const int id = core_of(L).triggers.add(pattern, options, &error);
    if (!id) {
        core_of(L).lua().release(options.lua_ref);
        return refuse(L, "trigger '" + pattern + "': " + error);
    }
    lua_pushinteger(L, id);
    return 1;
}

int qv_remove_trigger(lua_State* L) {
    lua_pushboolean(L, core_of(L).triggers.remove_id(static_cast<int>(luaL_checkinteger(L, 1))));
    return 1;
}

int qv_enable_group(lua_State* L) {
    core_of(L).triggers.set_group_enabled(luaL_checkstring(L, 1), lua_isnone(L, 2) || lua_toboolean(L, 2));
    return 0;
}

int qv_timer(lua_State* L) {
    const double seconds = luaL_checknumber(L, 1);
    std::string send;
    int ref = 0;
    read_action(L, 2, &send, &ref);
    lua_pushinteger(L, core_of(L).timers.add(seconds, lua_toboolean(L, 3), send, ref, true));
    return 1;
}

int qv_cancel_timer(lua_State* L) {
    lua_pushboolean(L, core_of(L).timers.remove(static_cast<int>(luaL_checkinteger(L, 1))));
    return 1;
}

int qv_key(lua_State* L) {
    const std::string key = luaL_checkstring(L, 1);
    std::string send;
    int ref = 0;
    read_action(L, 2, &send, &ref);
    if (!core_of(L).keys.bind(key, send, ref, true)) {
        core_of(L).lua().release(ref);
        return refuse(L, "'" + key + "' is not a key name");
    }
    lua_pushboolean(L, 1);
    return 1;
}

int qv_play_sound(lua_State* L) {
    core_of(L).port().play_sound(luaL_checkstring(L, 1));
    return 0;
}

int qv_speak(lua_State* L) {
    core_of(L).port().speak(luaL_checkstring(L, 1));
    return 0;
}

int qv_on(lua_State* L) {
    const std::string event = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    static const char* const events[] = {"connected",        "disconnected",    "logged_in",
                                         "location_changed", "control_changed", "ship_position"};
    bool known = false;
    for (const char* e : events) known |= event == e;
    if (!known)
        return refuse(L, "no event called '" + event + "'");
    lua_pushvalue(L, 2);
    core_of(L).add_event_handler(event, core_of(L).lua().keep_function(L));
    lua_pushboolean(L, 1);
    return 1;
}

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
    lua_createtable(L, static_cast<int>(items.size()), 0);
    for (size_t i = 0; i < items.size(); i++) {
        push(L, items[i]);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int game_controlled_ship(lua_State* L) {
    game_read_port* game = core_of(L).game();
    auto ship = game ? game->controlled_ship() : std::nullopt;
    if (!ship)
        return lua_pushnil(L), 1;
    push_ship(L, *ship);
    return 1;
}

int game_controlled_crew(lua_State* L) {
    game_read_port* game = core_of(L).game();
    auto member = game ? game->controlled_crew() : std::nullopt;
    if (!member)
        return lua_pushnil(L), 1;
    push_crew(L, *member);
    return 1;
}

int game_ships(lua_State* L) {
    game_read_port* game = core_of(L).game();
    return push_list(L, game ? game->ships() : std::vector<script_ship_view>{}, push_ship);
}

int game_crew(lua_State* L) {
    game_read_port* game = core_of(L).game();
    return push_list(L, game ? game->crew() : std::vector<script_crew_view>{}, push_crew);
}

int game_bodies(lua_State* L) {
    game_read_port* game = core_of(L).game();
    return push_list(L, game ? game->current_system_bodies() : std::vector<script_body_view>{}, push_body);
}

int game_star_map_cell(lua_State* L) {
    const lua_Integer x = luaL_checkinteger(L, 1), y = luaL_checkinteger(L, 2);
    const lua_Integer universe = luaL_optinteger(L, 3, 1);
    game_read_port* game = core_of(L).game();
    if (!game || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX || universe < 0 ||
        universe > 255)
        return lua_pushnil(L), 1;
    auto cell = game->star_map_cell(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(universe));
    if (!cell)
        return lua_pushnil(L), 1;
    lua_pushinteger(L, *cell);
    return 1;
}

}  // namespace

void install_qv_api(lua_State* L, scripting_core* core) {
    lua_pushlightuserdata(L, core);
    lua_setfield(L, LUA_REGISTRYINDEX, core_key);
    static const luaL_Reg functions[] = {{"send", qv_send},
                                         {"echo", qv_echo},
                                         {"alias", qv_alias},
                                         {"trigger", qv_trigger},
                                         {"remove_trigger", qv_remove_trigger},
                                         {"enable_group", qv_enable_group},
                                         {"timer", qv_timer},
                                         {"cancel_timer", qv_cancel_timer},
                                         {"key", qv_key},
                                         {"play_sound", qv_play_sound},
                                         {"speak", qv_speak},
                                         {"on", qv_on},
                                         {nullptr, nullptr}};
    luaL_newlib(L, functions);
    static const luaL_Reg game_functions[] = {{"controlled_ship", game_controlled_ship},
                                              {"controlled_crew", game_controlled_crew},
                                              {"ships", game_ships},
                                              {"crew", game_crew},
                                              {"bodies", game_bodies},
                                              {"star_map_cell", game_star_map_cell},
                                              {nullptr, nullptr}};
    luaL_newlib(L, game_functions);
    lua_setfield(L, -2, "game");
    lua_setglobal(L, "qv");
    // print shows its arguments in the main window, separated by tabs.
    lua_getglobal(L, "qv");
    lua_getfield(L, -1, "echo");
    lua_remove(L, -2);
    lua_pop(L, 1);
    lua_register(L, "print", [](lua_State* S) -> int {
        std::string line;
        const int n = lua_gettop(S);
        for (int i = 1; i <= n; i++) {
            if (i > 1)
                line += "\t";
            line += luaL_tolstring(S, i, nullptr);
            lua_pop(S, 1);
        }
        core_of(S).echo(line, script_port::no_colour);
        return 0;
    });
}
