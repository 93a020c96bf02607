// Every call into Lua ends, whatever the script does: within its instruction budget, which coroutines,
// library functions working in C and allocations all draw from, and within its wall time. Each ends
// with one line to the player, and the scripts go on working afterwards.
#include <chrono>

#include "tests/scripting/scripting_test_support.h"

namespace {

// Adds to the shared fixture only a shorthand for core.run_lua and a time bound.
class runaway_calls_test : public scripting_fixture {
  protected:
    bool run(const std::string& code) { return core.run_lua(code); }
    // A generous "it ended" bound (sanitisers and a loaded machine); the limit itself is about 1 s.
    static constexpr auto ended_within = std::chrono::seconds(10);
};

// Every case must fail within the bound with exactly one "Script error" line, and a plain script
// must succeed straight after it.
TEST_F(runaway_calls_test, every_runaway_call_ends_with_one_line) {
    start();
    // Without the limits, each case would run for a very long time or forever. The coroutine tree,
    // for instance, makes 8 calls per level over 20 levels, 8^20 leaves.
    const char* const cases[] = {
        // A tree of short coroutines: each would start with a fresh count.
        "local function s(d) if d == 0 then for i = 1, 60 do end return end "
        "for i = 1, 8 do coroutine.wrap(s)(d - 1) end end s(20)",
        "local function s(d) if d == 0 then return end "
        "for i = 1, 8 do coroutine.resume(coroutine.create(s), d - 1) end end s(20)",
        // Finalisers would run with hooks off, here and at every reload.
        "setmetatable({}, {__gc = function() while true do end end}) error('after')",
        // C functions that loop without an instruction.
        "for i = 1, 1e12 do string.rep('', math.maxinteger) end",
        "for i = 1, 1e12 do string.rep('', math.maxinteger, '') end",
        "table.move({}, 1, math.maxinteger - 1, 2)",
        "table.insert(setmetatable({}, {__len = function() return math.maxinteger - 1 end}), 1, 'x')",
        "table.remove(setmetatable({}, {__len = function() return math.maxinteger end}), 1)",
        "table.concat(setmetatable({}, {__index = table.concat}), '', 1, math.maxinteger)",
        "table.concat(setmetatable({}, {__index = table.concat, __len = function() return math.maxinteger "
        "end}))",
        "local t = setmetatable({}, {__index = os.clock}) while true do table.unpack(t, 1, 900000) end",
        "table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = os.clock, "
        "__newindex = rawequal}), math.max)",
        // Costly C calls: by the bytes they build or walk.
        "local s = string.rep('x', 16 << 20) while true do s:upper() end",
        "local s = string.rep('x', 16 << 20) while true do utf8.len(s) end",
        "local s = string.rep('x', 16 << 20) while true do s:find('y', 1, true) end",
        "local s = string.rep('x', 1 << 20) while true do local _ = s .. s end",
        "local f = string.rep('x', 1e7) local d = string.rep('\\0', 1e7) while true do string.unpack(f, d) "
        "end",
        "local t = {} for i = 1, 200 do t[i] = i end while true do select('#', table.unpack(t)) end",
        "local c = 'return ' .. string.rep('1+', 1e6) .. '1' while true do load(c) end",
        "local r = string.rep('%0', 1e6) while true do ('x'):rep(100):gsub('.', r) end",
        "while true do string.format(string.rep('%%', 1e6)) end",
        // Patterns compiled (and JIT-compiled) outside the Lua state.
        "for i = 1, 100000 do qv.trigger('^x' .. i .. ' (\\\\w+)', 'say %1') end",
        "for i = 1, 100000 do qv.alias('^y' .. i .. ' (\\\\w+)', 'say %1') end",
    };
    for (const char* code : cases) {
        port.echoed.clear();
        // The time is measured around each call alone, so a slow earlier case cannot hide a slow
        // later one.
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(run(code)) << code;
        EXPECT_LT(std::chrono::steady_clock::now() - began, ended_within) << code;
        // ASSERT stops the test at the first case that echoes no line or more than one.
        ASSERT_EQ(port.echoed.size(), 1u) << code;
        EXPECT_NE(port.echoed[0].find("Script error"), std::string::npos) << code << " -> " << port.echoed[0];
        port.echoed.clear();
        // Uses tostring, the table length and table.concat, the same library parts the cases push
        // hardest, so damage they leave behind would show here.
        EXPECT_TRUE(
            run("local t = {} for i = 1, 1000 do t[#t + 1] = tostring(i) end assert(#table.concat(t) > 0)"))
            << "after " << code << ": " << (port.echoed.empty() ? "" : port.echoed[0]);
    }
    // Reloading closes the state: no finaliser of a script may run then either.
    const auto began = std::chrono::steady_clock::now();
    // Closing the state must not run a script's finaliser, which would otherwise loop forever from
    // the __gc case above.
    core.reload_scripts();
    EXPECT_LT(std::chrono::steady_clock::now() - began, ended_within);
}

// Any __gc metamethod is refused outright, while ordinary uses of the library functions that the
// runaway cases abused still give Lua's usual answers.
TEST_F(runaway_calls_test, finalisers_are_refused_and_the_rest_of_the_library_still_works) {
    start();
    port.echoed.clear();
    // Even a harmless finaliser is refused, and the error text names __gc.
    EXPECT_FALSE(run("setmetatable({}, {__gc = print})"));
    EXPECT_TRUE(port.echoed_containing("__gc")) << (port.echoed.empty() ? "" : port.echoed[0]);
    // Each case must succeed in one call. For example, table.move({1, 2, 3}, 1, 3, 2) shifts the
    // elements up by one to give {1, 1, 2, 3}, which concatenates to '1123'.
    struct library_case {
        const char* code;
    } cases[] = {
        {"assert(getmetatable(setmetatable({}, {__index = {a = 1}})).__index.a == 1)"},
        {"assert(string.rep('ab', 3, ',') == 'ab,ab,ab' and string.rep('', 5) == '' and ('x'):rep(0) == '')"},
        {"local t = {1, 2, 3} table.insert(t, 4) table.insert(t, 1, 0) assert(table.concat(t, ',') == "
         "'0,1,2,3,4')"},
        {"local t = {1, 2, 3} assert(table.remove(t) == 3 and table.remove(t, 1) == 1 and #t == 1 and t[1] "
         "== 2)"},
        {"local t = {} assert(table.remove(t) == nil) assert(not pcall(table.insert, t, 5, 1))"},
        {"assert(select('#', table.unpack({1, 2, 3})) == 3 and select(2, table.unpack({1, 2, 3}, 2)) == 3)"},
        {"local t = table.move({1, 2, 3}, 1, 3, 2) assert(table.concat(t) == '1123')"},
        {"local t = {3, 1, 2} table.sort(t) assert(table.concat(t) == '123')"},
        {"local t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) assert(table.concat(t) == "
         "'321')"},
        {"assert(table.concat({1, 2, 3}, '-', 2) == '2-3' and table.concat({}) == '')"},
        {"assert(utf8.len('h\\u{e9}llo') == 5 and utf8.char(72, 233) == 'H\\u{e9}' and "
         "utf8.codepoint('\\u{e9}') == 233)"},
        {"assert(string.byte('abc', 1, -1) == 97 and select('#', string.byte('abc', 1, -1)) == 3)"},
        {"assert(string.unpack('<i4', string.pack('<i4', 7)) == 7 and string.packsize('i4') == 4)"},
        {"assert(string.format('%d-%s', 4, 'x') == '4-x' and ('abc'):find('b', 1, true) == 2)"},
        {"local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
         "assert(co(1) == 2 and co(5) == 10)"},
        {"local co = coroutine.create(function() coroutine.yield(1) end) "
         "assert(select(2, coroutine.resume(co)) == 1)"},
        {"assert(qv.trigger('^ok (\\\\w+)', 'say %1'))"},
    };
    for (const auto& c : cases) {
        port.echoed.clear();
        EXPECT_TRUE(run(c.code)) << c.code << " -> " << (port.echoed.empty() ? "" : port.echoed[0]);
    }
}

TEST_F(runaway_calls_test, a_call_stops_at_its_wall_time_whatever_its_budget) {
    // 10^18 instructions is never reached in practice, so only the 200 ms time limit can end the
    // loop.
    core.lua().set_instruction_budget(1'000'000'000'000'000l);
    core.lua().set_time_limit_ms(200);
    start();
    port.echoed.clear();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(run("while true do end"));
    EXPECT_LT(std::chrono::steady_clock::now() - began, ended_within);
    ASSERT_EQ(port.echoed.size(), 1u);
    // The message names the chunk, its line and the time limit in milliseconds.
    EXPECT_NE(port.echoed[0].find("//lua:1: stopped after 200 ms"), std::string::npos) << port.echoed[0];
    EXPECT_TRUE(run("assert(1 + 1 == 2)"));
}

// A trigger pattern of 5000 bytes is refused without raising: qv.trigger returns nil, the call
// succeeds, one line gives the length, and no trigger is added.
TEST_F(runaway_calls_test, scripts_patterns_are_limited_in_length) {
    start();
    port.echoed.clear();
    EXPECT_TRUE(run("assert(qv.trigger(string.rep('a', 5000), 'x') == nil)"));
    ASSERT_EQ(port.echoed.size(), 1u);
    EXPECT_NE(port.echoed[0].find("5000 bytes"), std::string::npos) << port.echoed[0];
    EXPECT_TRUE(core.triggers.all().empty());
}

}  // namespace
