#pragma once
// qv.store between Lua and its saved form (script_store.h).

#include <string>

#include "scripting/script_store.h"

struct lua_State;

// Reads the table at `index` (raw: no metamethods run) into `out`. False, with `why` naming the first
// thing that cannot be kept ("store.ship.on_dock is a function", "it is larger than 1 MiB"). Raises
// no Lua error and allocates nothing in Lua, so it may run outside a protected call.
bool store_from_lua(lua_State* L, int index, store_value* out, std::string* why);

// Pushes `table` as a new Lua table, in a protected call: false (nothing pushed) when Lua's memory
// ran out.
bool push_store(lua_State* L, const store_value& table);

// Makes `table` the state's qv.store (the global qv must exist) and keeps it in the registry, so a
// script that sets qv.store to something else does not lose what is saved. Protected: false when
// Lua's memory ran out.
bool install_store(lua_State* L, const store_value& table);
// Reads the installed store (as store_from_lua).
bool read_installed_store(lua_State* L, store_value* out, std::string* why);
