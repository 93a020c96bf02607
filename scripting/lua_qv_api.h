#pragma once
// The `qv` table the scripts see (see README.md for the list).

struct lua_State;
class scripting_core;

void install_qv_api(lua_State* L, scripting_core* core);
