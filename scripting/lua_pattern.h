#pragma once
// Lua's pattern matching (the language of string.find, match, gmatch and gsub) with a step count, so
// that a pattern that backtracks too much stops at a limit instead of freezing the client: the
// standard library's matcher runs in C where the instruction budget cannot see it.
//
// The same language and the same answers as Lua 5.4's own matcher: character classes (%a %c %d %g %l
// %p %s %u %w %x, the old %z for the zero byte, and their upper-case complements), sets, the quantifiers * + - ?, anchors, captures,
// position captures, back-references %1..%9, %b and %f. No Lua here: the caller turns the result into
// Lua values and errors.
//
// The subject and the pattern must be readable one byte past their end (a NUL, as Lua strings are).

#include <cstddef>
#include <cstdint>

constexpr int lua_pattern_max_captures = 32;

struct lua_pattern_capture {
    static constexpr ptrdiff_t unfinished = -1;
    static constexpr ptrdiff_t position = -2;
    const char* init = nullptr;
    ptrdiff_t len = 0;
};

struct lua_pattern_state {
    const char* src_init = nullptr;
    const char* src_end = nullptr;
    const char* p_end = nullptr;
    int match_depth = 0;
    int level = 0;
    lua_pattern_capture capture[lua_pattern_max_captures];
    int64_t steps_left = 0;  // each match step and each byte tested costs one
    bool out_of_steps = false;
    const char* error = nullptr;  // a malformed pattern: the reason (static text)
    int error_capture = 0;        // the capture number for "invalid capture index"
};

// Prepares `state` for the subject [subject, subject + length) and a pattern ending at `pattern_end`.
void lua_pattern_prepare(lua_pattern_state& state, const char* subject, size_t length,
                         const char* pattern_end);
// One match attempt at `s` with the pattern from `p` (after any "^" the caller took off), with at most
// `steps` steps. The end of the match, or null: no match, or `out_of_steps`, or `error` set.
const char* lua_pattern_match(lua_pattern_state& state, const char* s, const char* p, int64_t steps);
// True when the pattern has none of Lua's special characters (a plain search will do).
bool lua_pattern_is_plain(const char* pattern, size_t length);
