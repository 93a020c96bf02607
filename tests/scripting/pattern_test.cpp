// Lua's pattern functions in the sandbox run on the step-counted matcher: the same answers as Lua's
// own string library, and a pattern that backtracks too much ends the call with one line naming the
// script and the line instead of freezing the client.
#include <lua.hpp>

#include "tests/scripting/scripting_test_support.h"

namespace {

// Each expression's results as text ("ERROR" when it raised), in a plain Lua state with the standard
// library or in the sandbox.
const char* const describe =
    "local function describe(ok, ...)\n"
    "  if not ok then return 'ERROR' end\n"
    "  local parts = {}\n"
    "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end\n"
    "  return table.concat(parts, '|')\n"
    "end\n"
    "local function gm(s, p, init) local t = {} for a, b in string.gmatch(s, p, init) do\n"
    "  t[#t + 1] = tostring(a) .. ',' .. tostring(b) end return table.concat(t, ';') end\n"
    "local expression = ...\n"
    "local f = load('local gm = ...; return ' .. expression)\n"
    "return describe(pcall(f, gm))\n";

// Loads the describe chunk, passes the expression as its one argument and returns the single
// string it yields. An expression that raises is caught by the pcall inside describe and comes
// back as "ERROR", so a "call: " result means the describe chunk itself failed.
std::string results_in(lua_State* L, const std::string& expression) {
    if (luaL_loadstring(L, describe) != LUA_OK)
        return std::string("load: ") + lua_tostring(L, -1);
    lua_pushstring(L, expression.c_str());
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        std::string error = std::string("call: ") + lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    // describe returns a string on every path, but the guard keeps a null pointer from ever
    // reaching the std::string constructor.
    std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return out;
}

// Adds nothing to the shared fixture; each test calls start() itself, after any limits it sets.
class pattern_test : public scripting_fixture {};

// Results from the sandbox's state must equal those of a fresh state with Lua's full standard
// library. That includes the error cases, where both sides must give "ERROR".
TEST_F(pattern_test, answers_as_lua_s_own_string_library) {
    start();
    // The reference state is independent of the core, and it is closed at the end of the test.
    // Only EXPECT checks come before that point, so lua_close is always reached.
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    // These cover init past the end, negative init, plain search, position captures, frontier,
    // balanced matches, back references, malformed patterns, gmatch with init, and gsub with
    // string, table and function replacements. For example, find('abc', '', 4) yields 4 and 3,
    // which describe joins as "4|3".
    const char* expressions[] = {
        "string.find('hello world', 'o w')",
        "string.find('hello world', 'o', 6)",
        "string.find('hello world', 'l+')",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('abc', '', 10)",
        "string.find('abc', '', 4)",
        "string.find('abc', 'c', -1)",
        "string.find('abc', 'a', -10)",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.find('  x', '^%s*()')",
        "string.match('2026-12-13', '(%d+)-(%d+)-(%d+)')",
        "string.match('Fuel: 42%', 'Fuel: (%d+)%%')",
        "string.match('THE (quick) fox', '%((%a+)%)')",
        "string.match('f(a(b)c)d', '%b()')",
        "string.match('THE quick', '%f[%a]%a+', 4)",
        "string.match('hello', '^(h)(e)')",
        "string.match('hello', 'l-o')",
        "string.match('hello', '.-l')",
        "string.match('hello', 'x*')",
        "string.match('hello', '[^aeiou]+')",
        "string.match('a-z', '[a%-z]+')",
        "string.match('x]y', '[]x]+')",
        "string.match('abcabc', '(abc)%1')",
        "string.match('abc', '()b()')",
        "string.match('end$', 'd$')",
        "string.match('a$b', 'a$b')",
        "string.match('caf\\195\\169', '[\\128-\\255]+')",
        "string.match('Abc123_', '[%w_]+$')",
        "string.find('a\\0b', '%z')",
        "string.match('\\0\\0xy\\0', '%Z+')",
        "string.match('x', '[a-')",
        "string.match('x', '%')",
        "string.match('x', '(x')",
        "string.match('x', 'x)')",
        "string.match('x', '%1')",
        "string.match('x', '%f')",
        "string.match('x', '%b')",
        "gm('one two three', '%a+')",
        "gm('k1=v1, k2=v2', '(%w+)=(%w+)')",
        "gm('abc', '')",
        "gm('abc', 'b*')",
        "gm('hello world', 'o', 6)",
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', '(o)', '[%1%0%%]')",
        "string.gsub('hello', '', '-')",
        "string.gsub('hello world', '%w+', '%0 %0', 1)",
        "string.gsub('abc', '%w', {a = 1, b = true})",
        "string.gsub('abc', '%w', function(c) if c ~= 'b' then return c:upper() end end)",
        "string.gsub('abc', '()b', '%1')",
        "string.gsub('^abc', '^%^', 'x')",
        "string.gsub('abc', 'b', '%2')",
        "string.gsub('abc', 'b', '%x')",
        "string.gsub('abc', 'b', {b = {}})",
        "('Fuel 17 of 40'):match('(%d+) of (%d+)')",
        "('a,b,,c'):gsub(',', ';')",
    };
    // Each expression is printed on failure, so a mismatch names the pattern that differs.
    for (const char* expression : expressions)
        EXPECT_EQ(results_in(core.lua().state(), expression), results_in(plain, expression)) << expression;
    // Closed only after every expression has been compared in both states.
    lua_close(plain);
}

// The budget is set before start() so that loading scripts/slow.lua already runs under it. The
// subject has no 'b', so each start position fails only after trying the optional letters every
// way.
TEST_F(pattern_test, a_catastrophic_pattern_stops_with_the_script_and_line_named) {
    core.lua().set_instruction_budget(2'000'000);
    write_file("scripts/slow.lua",
               "local s = string.rep('a', 1e5)\n"
               "local found = s:find(string.rep('a?', 40) .. string.rep('a', 40) .. 'b')\n"
               "qv.send('not reached')\n");
    start();
    EXPECT_TRUE(port.echoed_containing("slow.lua:2: string.find stopped after 2 million steps"))
        << ::testing::PrintToString(port.echoed);
    EXPECT_TRUE(port.sent.empty());

    // Every one of the 2^30 ways to take the optional letters is tried at each start.
    const std::string slow = "string.rep('a?', 30) .. string.rep('a', 30) .. 'b'";
    // A subject of 1000 letters gives the matcher 1000 start positions, each hopeless.
    const std::string subject = "string.rep('a', 1000)";
    // code runs as //lua does, so errors name the chunk "//lua"; line_part is the text the one
    // echoed line must contain.
    struct slow_case {
        std::string code, line_part;
    } cases[] = {
        {"local x = (" + subject + "):match(" + slow + ")", "//lua:1: string.match stopped"},
        {"for w in (" + subject + "):gmatch(" + slow + ") do end", "//lua:1: string.gmatch stopped"},
        {"local x = (" + subject + "):gsub(" + slow + ", 'b')", "//lua:1: string.gsub stopped"},
        // pcall cannot swallow it to try again and again
        {"while true do pcall(function() return (" + subject + "):find(" + slow + ") end) end",
         "//lua:1: string.find stopped"},
        // many cheap calls add up to the same budget
        {"local s = string.rep('ab', 5000) while true do s:find('b*c') end", "stopped after"},
    };
    // For each case, the call must fail with exactly one echoed line containing line_part. A
    // pattern call must then still work: 'al(i)ve' starts at position 7 of 'still alive', after
    // "still ".
    for (const auto& c : cases) {
        port.echoed.clear();
        EXPECT_FALSE(core.run_lua(c.code)) << c.code;
        ASSERT_EQ(port.echoed.size(), 1u) << c.code;
        EXPECT_NE(port.echoed[0].find(c.line_part), std::string::npos) << c.code << " -> " << port.echoed[0];
        EXPECT_TRUE(core.run_lua("assert(('still alive'):find('al(i)ve') == 7)")) << "after " << c.code;
    }
}

}  // namespace
