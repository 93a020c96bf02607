#include "scripting/lua_bounded_library.h"

#include <cstdint>

#include <lua.hpp>

#include "scripting/lua_sandbox.h"

// Lua raises errors with longjmp, which skips C++ destructors: nothing here owns memory, and the
// reasons are plain static texts.

namespace {

lua_sandbox* sandbox_of(lua_State* L) {
    return *static_cast<lua_sandbox**>(lua_getextraspace(L));
}

// What one comparison of table.sort costs (a call into the order function and two reads).
constexpr int64_t sort_comparison_cost = 4;

// The number of items in [first, last] as a charge; a range no budget could pay for is capped.
int64_t range_size(lua_Integer first, lua_Integer last) {
    if (last < first)
        return 0;
    const lua_Unsigned n = static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) + 1u;
    constexpr lua_Unsigned most = static_cast<lua_Unsigned>(1) << 62;
    return static_cast<int64_t>(n == 0 || n > most ? most : n);
}

// The generic wrapper: upvalue 1 is the library's function, upvalue 2 how it pays, upvalue 3 its name.
enum charge_flags : int {
    per_argument = 1,       // one per argument (varargs copied or walked: select, string.char)
    per_byte_of_first = 2,  // bytes of the first argument / 8 (walked: utf8.len, a format)
    per_result = 4,         // one per result, after the call (string.byte, string.unpack)
};
constexpr int fixed_cost_shift = 3;  // the rest of upvalue 2: a fixed cost per call

int charged_call(lua_State* L) {
    const lua_Integer how = lua_tointeger(L, lua_upvalueindex(2));
    const int nargs = lua_gettop(L);
    int64_t cost = static_cast<int64_t>(how >> fixed_cost_shift);
    if (how & per_argument)
        cost += nargs;
    if ((how & per_byte_of_first) && lua_type(L, 1) == LUA_TSTRING)
        cost += static_cast<int64_t>(lua_rawlen(L, 1) / lua_sandbox::bytes_per_instruction);
    const char* name = lua_tostring(L, lua_upvalueindex(3));
    charge_or_stop(L, cost, name);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, nargs, LUA_MULTRET);
    const int results = lua_gettop(L);
    if (how & per_result)
        charge_or_stop(L, results, name);
    return results;
}

// Wraps field `name` of the table on top (the library `library`).
void wrap(lua_State* L, const char* library, const char* name, lua_Integer how) {
    lua_getfield(L, -1, name);
    lua_pushinteger(L, how);
    if (*library)
        lua_pushfstring(L, "%s.%s", library, name);
    else
        lua_pushstring(L, name);
    lua_pushcclosure(L, charged_call, 3);
    lua_setfield(L, -2, name);
}

// string.rep with nothing to repeat loops n times over nothing; everything else it does is paid by
// the bytes it allocates.
int bounded_rep(lua_State* L) {
    size_t length = 0, separator = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer n = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separator);
    if (n <= 0 || length + separator == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int bounded_move(lua_State* L) {
    const lua_Integer first = luaL_checkinteger(L, 2), last = luaL_checkinteger(L, 3);
    charge_or_stop(L, range_size(first, last), "table.move");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// table.concat and table.unpack: the range is made explicit (reading the length once, since a __len
// may answer differently each time) and paid for before the library walks it.
int bounded_range_call(lua_State* L, int first_arg, const char* what) {
    const lua_Integer first = luaL_optinteger(L, first_arg, 1);
    const lua_Integer last =
        lua_isnoneornil(L, first_arg + 1) ? luaL_len(L, 1) : luaL_checkinteger(L, first_arg + 1);
    charge_or_stop(L, range_size(first, last), what);
    lua_settop(L, first_arg + 1);
    lua_pushinteger(L, first);
    lua_replace(L, first_arg);
    lua_pushinteger(L, last);
    lua_replace(L, first_arg + 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, first_arg + 1, LUA_MULTRET);
    return lua_gettop(L);
}

int bounded_concat(lua_State* L) {
    if (lua_isnoneornil(L, 2)) {
        lua_settop(L, 2);
        lua_pushliteral(L, "");
        lua_replace(L, 2);
    }
    return bounded_range_call(L, 3, "table.concat");
}

int bounded_unpack(lua_State* L) {
    return bounded_range_call(L, 2, "table.unpack");
}

// The table argument of insert and remove: a table, or a value whose metatable may make it act as one.
void check_table_like(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE)
        return;
    if (lua_getmetatable(L, 1)) {
        lua_pop(L, 1);
        return;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
}

// table.insert and table.remove as the library has them, with the length read once and the shift
// paid for before it starts.
int bounded_insert(lua_State* L) {
    check_table_like(L);
    const lua_Integer size = luaL_len(L, 1);
    const lua_Integer end = static_cast<lua_Integer>(static_cast<lua_Unsigned>(size) + 1u);  // first empty
    lua_Integer pos;
    switch (lua_gettop(L)) {
        case 2:
            pos = end;
            break;
        case 3: {
            pos = luaL_checkinteger(L, 2);
            luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(end), 2,
                          "position out of bounds");
            charge_or_stop(L, range_size(pos + 1, end), "table.insert");
            for (lua_Integer i = end; i > pos; i--) {
                lua_geti(L, 1, i - 1);
                lua_seti(L, 1, i);
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, pos);
    return 0;
}

int bounded_remove(lua_State* L) {
    check_table_like(L);
    const lua_Integer size = luaL_len(L, 1);
    lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos != size)
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size), 2,
                      "position out of bounds");
    charge_or_stop(L, range_size(pos, size), "table.remove");
    lua_geti(L, 1, pos);
    for (; pos < size; pos++) {
        lua_geti(L, 1, pos + 1);
        lua_seti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

// The order function given to the library's sort: each comparison is paid for, so a sort over a
// length that lies, or with an order function in C, still ends.
int counted_order(lua_State* L) {
    charge_or_stop(L, sort_comparison_cost, "table.sort");
    if (lua_isnil(L, lua_upvalueindex(1))) {
        lua_pushboolean(L, lua_compare(L, 1, 2, LUA_OPLT));
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

int bounded_sort(lua_State* L) {
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, counted_order, 1);
    lua_replace(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 0);
    return 0;
}

int guarded_setmetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL)
            return luaL_error(L, "setmetatable: scripts cannot set finalisers (__gc)");
        lua_pop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Replaces field `name` of the table on top with `function`, which gets the old one as upvalue 1.
void replace(lua_State* L, const char* name, lua_CFunction function) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
}

}  // namespace

void charge_or_stop(lua_State* L, int64_t instructions, const char* what) {
    lua_sandbox* sandbox = sandbox_of(L);
    if (!sandbox->in_call() || sandbox->charge(instructions))
        return;
    sandbox->mark_budget_exceeded();
    char reason[100];
    sandbox->stop_reason(reason, sizeof reason);
    luaL_error(L, "%s: %s", what, reason);
}

void install_bounded_library(lua_State* L) {
    constexpr lua_Integer coroutine_cost = static_cast<lua_Integer>(lua_sandbox::count_interval)
                                           << fixed_cost_shift;
    lua_pushglobaltable(L);
    replace(L, "setmetatable", guarded_setmetatable);
    wrap(L, "", "select", per_argument);

    lua_getfield(L, -1, "string");
    replace(L, "rep", bounded_rep);
    wrap(L, "string", "byte", per_result);
    wrap(L, "string", "char", per_argument);
    wrap(L, "string", "format", per_argument | per_byte_of_first);
    wrap(L, "string", "pack", per_argument | per_byte_of_first);
    wrap(L, "string", "packsize", per_byte_of_first);
    wrap(L, "string", "unpack", per_byte_of_first | per_result);
    lua_pop(L, 1);

    lua_getfield(L, -1, "table");
    replace(L, "move", bounded_move);
    replace(L, "concat", bounded_concat);
    replace(L, "unpack", bounded_unpack);
    replace(L, "sort", bounded_sort);
    lua_pushcfunction(L, bounded_insert);
    lua_setfield(L, -2, "insert");
    lua_pushcfunction(L, bounded_remove);
    lua_setfield(L, -2, "remove");
    wrap(L, "table", "pack", per_argument);
    lua_pop(L, 1);

    lua_getfield(L, -1, "utf8");
    wrap(L, "utf8", "char", per_argument);
    wrap(L, "utf8", "codepoint", per_result);
    wrap(L, "utf8", "len", per_byte_of_first);
    wrap(L, "utf8", "offset", per_byte_of_first);
    lua_pop(L, 1);

    // A new coroutine starts with a fresh count: it is charged the instructions it can run unseen.
    lua_getfield(L, -1, "coroutine");
    wrap(L, "coroutine", "create", coroutine_cost);
    wrap(L, "coroutine", "wrap", coroutine_cost);
    lua_pop(L, 1);
    lua_pop(L, 1);  // the global table
}
