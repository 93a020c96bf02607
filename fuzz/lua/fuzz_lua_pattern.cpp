// The step-counting pattern matcher against Lua's own string.find: wherever ours ends within its step
// budget, both give the same answer (the same match and captures, or both an error). The input is a
// pattern, a NUL byte, then the subject. A pattern without special characters is compared with
// string.match, since string.find takes such a pattern as plain text without matching it (as the
// sandbox's find does too).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "scripting/lua_pattern.h"

namespace {

constexpr long step_budget = 200000;

struct answer {
    bool error = false;
    bool found = false;
    long begin = 0, end = 0;
    std::vector<std::string> captures;  // "s<bytes>" or "p<position>"
};

// Ours, as the sandbox's string.find drives it. False when it ran out of steps.
bool our_find(const std::string& subject, const std::string& pattern, answer* out) {
    const char* s = subject.c_str();
    const char* p = pattern.c_str();
    size_t lp = pattern.size();
    const bool anchor = *p == '^';
    if (anchor) {
        p++;
        lp--;
    }
    lua_pattern_state ms;
    lua_pattern_prepare(ms, s, subject.size(), p + lp);
    long steps = step_budget;
    const char* s1 = s;
    do {
        const char* res = lua_pattern_match(ms, s1, p, steps);
        steps = ms.steps_left;
        if (ms.out_of_steps || steps <= 0)
            return false;
        if (ms.error) {
            out->error = true;
            return true;
        }
        if (res) {
            out->found = true;
            out->begin = (s1 - s) + 1;
            out->end = res - s;
            for (int i = 0; i < ms.level; i++) {
                const ptrdiff_t len = ms.capture[i].len;
                if (len == lua_pattern_capture::unfinished) {
                    out->error = true;  // Lua raises "unfinished capture" as it pushes the captures
                    return true;
                }
                if (len == lua_pattern_capture::position)
                    out->captures.push_back("p" + std::to_string((ms.capture[i].init - s) + 1));
                else
                    out->captures.push_back("s" + std::string(ms.capture[i].init, static_cast<size_t>(len)));
            }
            return true;
        }
    } while (s1++ < ms.src_end && !anchor);
    return true;
}

// string.match's results as ours would give them: the captures, or the whole match.
answer as_match(const answer& found, const std::string& subject) {
    answer out = found;
    out.begin = out.end = 0;
    if (found.found && found.captures.empty())
        out.captures.push_back("s" + subject.substr(static_cast<size_t>(found.begin - 1),
                                                    static_cast<size_t>(found.end - found.begin + 1)));
    return out;
}

answer lua_find(lua_State* L, const std::string& subject, const std::string& pattern, const char* function) {
    answer out;
    lua_settop(L, 0);
    lua_getglobal(L, "string");
    lua_getfield(L, -1, function);
    lua_remove(L, 1);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    if (lua_pcall(L, 2, LUA_MULTRET, 0) != LUA_OK) {
        out.error = true;
        return out;
    }
    if (lua_isnil(L, 1))
        return out;
    out.found = true;
    const bool find = strcmp(function, "find") == 0;
    if (find) {
        out.begin = static_cast<long>(lua_tointeger(L, 1));
        out.end = static_cast<long>(lua_tointeger(L, 2));
    }
    for (int i = find ? 3 : 1; i <= lua_gettop(L); i++) {
        size_t len = 0;
        if (lua_type(L, i) == LUA_TNUMBER) {
            out.captures.push_back("p" + std::to_string(lua_tointeger(L, i)));
        } else {
            const char* text = lua_tolstring(L, i, &len);
            out.captures.push_back("s" + std::string(text, len));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = memchr(bytes, 0, size);
    if (!nul || size > 4096)
        return 0;
    const size_t split = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    const std::string pattern(bytes, split);
    const std::string subject(bytes + split + 1, size - split - 1);
    // Lua's string.find takes a pattern without specials as plain text, which the matcher agrees with;
    // an embedded NUL ends the pattern for our matcher's callers the same way ("\0" has no special
    // meaning), so patterns holding one are left out.
    if (memchr(pattern.data(), 0, pattern.size()))
        return 0;
    answer ours;
    const bool plain = lua_pattern_is_plain(pattern.data(), pattern.size());
    if (!our_find(subject, pattern, &ours))
        return 0;  // ours gave up: Lua's own may take as long as it likes, it is not asked
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_requiref(state, LUA_STRLIBNAME, luaopen_string, 1);
        lua_pop(state, 1);
        return state;
    }();
    const answer theirs = lua_find(L, subject, pattern, plain ? "match" : "find");
    if (plain)
        ours = as_match(ours, subject);
    if (ours.error != theirs.error)
        abort();
    if (ours.error)
        return 0;
    if (ours.found != theirs.found || ours.begin != theirs.begin || ours.end != theirs.end ||
        ours.captures != theirs.captures)
        abort();
    return 0;
}
