#pragma once
// The standard library functions whose work is not one instruction, made to pay for it: a C function
// that loops over a range, a length or its arguments cannot be seen by the count hook, so these
// charge the running call's budget before (or, when one call is bounded anyway, after) they work, and
// a range the budget cannot pay for is refused at once. Also closes what would run with hooks off:
// setmetatable refuses a __gc field (finalisers run with hooks off, and at every reload).

#include <cstdint>

struct lua_State;

// Replaces the functions in the state's string, table, utf8 and coroutine tables and the globals.
void install_bounded_library(lua_State* L);

// Charges `instructions` to the running call; when the budget or the time is spent, raises the error
// that ends the call ("<what>: stopped after ...").
void charge_or_stop(lua_State* L, int64_t instructions, const char* what);
