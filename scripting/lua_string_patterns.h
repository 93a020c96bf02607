#pragma once
// string.find, string.match, string.gmatch and string.gsub on the step-counted matcher
// (lua_pattern.h): every step is charged to the running call's instruction budget, and a pattern that
// would outrun it ends the call with an error naming the script and the line. Same arguments and
// results as Lua's own functions.

struct lua_State;

// Replaces the four functions in the string table (the strings' methods use the same table). The
// state's extra space holds its lua_sandbox.
void install_step_counted_patterns(lua_State* L);
