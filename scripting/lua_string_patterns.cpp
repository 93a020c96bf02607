/*
 * Replaces Lua's four pattern functions with versions that run each match attempt through
 * lua_pattern_match under a step limit taken from the sandbox that the state's extra space points
 * to. Each entry point reads its arguments, prepares one lua_pattern_state over the subject, and
 * calls counted_match once for each start position it tries. counted_match charges the steps used
 * and raises any error only after the matcher has returned. Results go back through push_captures
 * and push_one_capture, which gsub also uses to build replacements. gmatch keeps its match state
 * in a userdata that is closed over together with the subject and pattern strings, so each call
 * resumes where the last match ended.
 */
#include "scripting/lua_string_patterns.h"

#include <cstdint>

#include <string.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>

#include "scripting/lua_bounded_library.h"
#include "scripting/lua_pattern.h"
#include "scripting/lua_sandbox.h"

// Lua raises errors with longjmp, which skips C++ destructors: nothing here owns memory, the match
// state lives on the stack as plain data, and errors are raised after the matcher has returned.

namespace {

// The first place of p[0, lp) in s[0, ls), or null; lp > 0.
const char* find_bytes(const char* s, size_t ls, const char* p, size_t lp) {
#ifdef __GLIBC__
    return static_cast<const char*>(memmem(s, ls, p, lp));
#else
    // std::search returns the end of the range when nothing is found, and that is turned into null
    // to agree with memmem.
    const char* found = std::search(s, s + ls, std::boyer_moore_searcher(p, p + lp));
    return found == s + ls ? nullptr : found;
#endif
}

lua_sandbox* sandbox_of(lua_State* L) {
    // The extra space holds a pointer to the sandbox, not the sandbox itself, so it is read as a
    // lua_sandbox* and dereferenced once.
    return *static_cast<lua_sandbox**>(lua_getextraspace(L));
}

// One match attempt charged to the budget; raises the error of a malformed pattern or a spent budget.
const char* counted_match(lua_State* L, lua_pattern_state& ms, const char* s, const char* p,
                          const char* name) {
    lua_sandbox* sandbox = sandbox_of(L);
    const int64_t allowed = sandbox->budget_left();
    const char* end = lua_pattern_match(ms, s, p, allowed);
    // steps_left can fall below zero when the matcher runs out, so it is clamped before the
    // subtraction: with 5000000 allowed and 4200000 left, 800000 are charged; with -3 left, all
    // 5000000 are.
    const int64_t used = allowed - (ms.steps_left > 0 ? ms.steps_left : 0);
    // The budget is checked before the pattern error, so a pattern that both ran out of steps and
    // was malformed reports the spent budget; the figure shown is the whole budget in millions,
    // truncated.
    if (!sandbox->charge(used) || ms.out_of_steps) {
        sandbox->mark_budget_exceeded();
        luaL_error(L, "%s stopped after %d million steps (a pattern that backtracks too much?)", name,
                   static_cast<int>(sandbox->instruction_budget() / 1000000));
    }
    // ms.error is used as the format and error_capture as its one argument.
    if (ms.error)
        luaL_error(L, ms.error, ms.error_capture);
    return end;
}

// Turns a 1-based Lua start position into a 1-based index, counting negatives from the end: with
// length 10, -3 gives 8, while 0 and -20 give 1. Positive values pass unchanged, so a position
// past the end is left for the caller to reject.
size_t start_index(lua_Integer pos, size_t length) {
    if (pos > 0)
        return static_cast<size_t>(pos);
    if (pos == 0 || pos < -static_cast<lua_Integer>(length))
        return 1;
    return length + static_cast<size_t>(pos) + 1;
}

// Pushes capture i (or the whole match s..e when the pattern has no captures).
void push_one_capture(lua_State* L, const lua_pattern_state& ms, int i, const char* s, const char* e) {
    // An index at or past the capture count is allowed only as index 0 of a pattern with no
    // captures, where it stands for the whole match; the message shows the 1-based number the
    // script wrote.
    if (i >= ms.level) {
        if (i != 0)
            luaL_error(L, "invalid capture index %%%d", i + 1);
        lua_pushlstring(L, s, e - s);
        return;
    }
    const ptrdiff_t len = ms.capture[i].len;
    // A capture still open when the match ended has the unfinished length; a position capture
    // pushes its 1-based offset in the subject, so one taken just before 'c' in "abc" gives 3.
    if (len == lua_pattern_capture::unfinished)
        luaL_error(L, "unfinished capture");
    else if (len == lua_pattern_capture::position)
        lua_pushinteger(L, (ms.capture[i].init - ms.src_init) + 1);
    else
        lua_pushlstring(L, ms.capture[i].init, len);
}

int push_captures(lua_State* L, const lua_pattern_state& ms, const char* s, const char* e) {
    // With no captures the whole match counts as one value, but only when a match range is given:
    // find passes null because it has already pushed the positions, so in that case nothing is
    // added.
    const int count = (ms.level == 0 && s) ? 1 : ms.level;
    luaL_checkstack(L, count, "too many captures");
    for (int i = 0; i < count; i++) push_one_capture(L, ms, i, s, e);
    return count;
}

int find_or_match(lua_State* L, bool find) {
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    // init is 0-based and may equal ls, so an empty pattern can still match at the very end;
    // anything beyond makes the search fail at once.
    const size_t init = start_index(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    // A true fourth argument, or a pattern with no special characters, takes the plain search;
    // string.match never does, because it must return captures.
    if (find && (lua_toboolean(L, 4) || lua_pattern_is_plain(p, lp))) {
        // A plain search is linear (glibc's two-way memmem, elsewhere Boyer-Moore for the first
        // match): paid by the bytes it may look at.
        charge_or_stop(L, static_cast<int64_t>((ls - init) / lua_sandbox::bytes_per_instruction), "string.find");
        // An empty needle matches at the start position itself. The results are 1-based and
        // inclusive: finding "ll" in "hello" gives at - s = 2, so 3 and 4.
        const void* found = lp == 0 ? s + init : find_bytes(s + init, ls - init, p, lp);
        if (found) {
            const char* at = static_cast<const char*>(found);
            lua_pushinteger(L, (at - s) + 1);
            lua_pushinteger(L, (at - s) + static_cast<lua_Integer>(lp));
            return 2;
        }
        luaL_pushfail(L);
        return 1;
    }
    const char* name = find ? "string.find" : "string.match";
    lua_pattern_state ms;
    // A leading '^' is taken off the pattern and turns the scan into a single attempt at init.
    const bool anchor = *p == '^';
    if (anchor) {
        p++;
        lp--;
    }
    // p + lp marks the pattern's end for the matcher, after any anchor was removed.
    lua_pattern_prepare(ms, s, ls, p + lp);
    const char* s1 = s + init;
    // The post-increment compares before stepping, so the last attempt starts at src_end itself,
    // which lets a pattern that can match empty succeed at the end of the subject; an anchored
    // pattern stops after its first attempt.
    do {
        if (const char* res = counted_match(L, ms, s1, p, name)) {
            if (find) {
                lua_pushinteger(L, (s1 - s) + 1);
                lua_pushinteger(L, res - s);
                // find returns the start and the inclusive end (res - s is already the 1-based
                // last byte), followed only by the explicit captures.
                return push_captures(L, ms, nullptr, nullptr) + 2;
            }
            return push_captures(L, ms, s1, res);
        }
    } while (s1++ < ms.src_end && !anchor);
    luaL_pushfail(L);
    return 1;
}

int guarded_find(lua_State* L) {
    return find_or_match(L, true);
}

int guarded_match(lua_State* L) {
    return find_or_match(L, false);
}

struct gmatch_state {
    const char* src;
    const char* p;
    const char* last_match;
    lua_pattern_state ms;
};

int gmatch_next(lua_State* L) {
    // Upvalues 1 and 2 are the subject and pattern strings that keep src and p valid; upvalue 3 is
    // this state.
    auto* gm = static_cast<gmatch_state*>(lua_touserdata(L, lua_upvalueindex(3)));
    // Scans from the end of the last match up to and including src_end. An empty match that ends
    // where the previous one did is skipped, so every iteration advances. Returning no values
    // gives nil, which ends a generic for.
    for (const char* src = gm->src; src <= gm->ms.src_end; src++) {
        const char* e = counted_match(L, gm->ms, src, gm->p, "string.gmatch");
        if (e && e != gm->last_match) {
            gm->src = gm->last_match = e;
            return push_captures(L, gm->ms, src, e);
        }
    }
    return 0;
}

int guarded_gmatch(lua_State* L) {
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    size_t init = start_index(luaL_optinteger(L, 3, 1), ls) - 1;
    lua_settop(L, 2);  // the strings stay alive as the iterator's upvalues
    // The userdata is the third value on the stack, after the two strings, so the closure below
    // takes all three as upvalues in that order; its fields are set by lua_pattern_prepare and the
    // assignments that follow.
    auto* gm = static_cast<gmatch_state*>(lua_newuserdatauv(L, sizeof(gmatch_state), 0));
    // A start beyond the subject moves to one past src_end, so the first call's loop does not run
    // and the iteration yields nothing.
    if (init > ls)
        init = ls + 1;
    lua_pattern_prepare(gm->ms, s, ls, p + lp);
    gm->src = s + init;
    gm->p = p;
    gm->last_match = nullptr;
    lua_pushcclosure(L, gmatch_next, 3);
    return 1;
}

void add_replacement_string(lua_State* L, luaL_Buffer* b, const lua_pattern_state& ms, const char* s,
                            const char* e) {
    size_t l;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    // Each '%' takes one following character: '%%' is a literal, '%0' the whole match, and
    // '%1'..'%9' captures 0..8, where '%1' also means the whole match when there are no captures.
    // For example, "<%1>" with capture "ab" gives "<ab>". A '%' as the last byte reads the
    // terminating zero that Lua keeps after every string, and so raises the error.
    while ((p = static_cast<const char*>(memchr(news, '%', l))) != nullptr) {
        luaL_addlstring(b, news, p - news);
        p++;
        if (*p == '%') {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, e - s);
        } else if (*p >= '1' && *p <= '9') {
            push_one_capture(L, ms, *p - '1', s, e);
            luaL_addvalue(b);  // a position capture becomes its number's text
        } else {
            luaL_error(L, "invalid use of '%%' in replacement string");
        }
        // l shrinks by what was consumed up to and including the character after '%', so news and
        // l keep describing the unread tail.
        l -= p + 1 - news;
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// Adds the replacement of the match s..e; false when the match is kept as it was.
bool add_replacement(lua_State* L, luaL_Buffer* b, const lua_pattern_state& ms, const char* s, const char* e,
                     int kind) {
    // A function gets all captures (or the whole match) as arguments; a table is indexed by the
    // first capture or the whole match; strings and numbers go through the '%' expansion.
    switch (kind) {
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = push_captures(L, ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            push_one_capture(L, ms, 0, s, e);
            lua_gettable(L, 3);
            break;
        default:
            add_replacement_string(L, b, ms, s, e);
            return true;
    }
    // false or nil keeps the matched text unchanged and reports no change; numbers pass
    // lua_isstring and are added as text.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        luaL_addlstring(b, s, e - s);
        return false;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

int guarded_gsub(lua_State* L) {
    size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* last_match = nullptr;
    const int kind = lua_type(L, 3);
    // The default limit is enough for an empty match at every position including the end, for
    // example 3 for "ab".
    const lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    luaL_argexpected(
        L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
        "string/function/table");
    const bool anchor = *p == '^';
    if (anchor) {
        p++;
        lp--;
    }
    lua_pattern_state ms;
    lua_pattern_prepare(ms, src, srcl, p + lp);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    lua_Integer n = 0;
    bool changed = false;
    // Trace for gsub("ab", "x*", "-"): the empty match at 0 is replaced; next, e equals
    // last_match, so 'a' is copied; then the empty match at 1, 'b' copied, the empty match at 2,
    // then break, giving "-a-b-" and 3.
    while (n < max_s) {
        const char* e = counted_match(L, ms, src, p, "string.gsub");
        if (e && e != last_match) {
            n++;
            changed = add_replacement(L, &b, ms, src, e, kind) || changed;
            src = last_match = e;
        } else if (src < ms.src_end) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor)
            break;
    }
    // When nothing was replaced the original argument is returned as it is and the buffer's
    // content is dropped; otherwise the unscanned tail is added. n counts matches, including those
    // whose replacement kept the text.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, ms.src_end - src);
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

}  // namespace

void install_step_counted_patterns(lua_State* L) {
    // luaL_setfuncs overwrites these four entries in the existing string table and leaves its
    // other functions as they were; the table is then popped, leaving the stack unchanged.
    static const luaL_Reg functions[] = {{"find", guarded_find},
                                         {"match", guarded_match},
                                         {"gmatch", guarded_gmatch},
                                         {"gsub", guarded_gsub},
                                         {nullptr, nullptr}};
    lua_getglobal(L, "string");
    luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
}
