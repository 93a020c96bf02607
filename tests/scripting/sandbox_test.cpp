// The Lua sandbox: what scripts cannot reach, and what happens to a script that misbehaves (one line
// naming the script and the line, the call stopped, the client and the other scripts unharmed).
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Adds to the shared fixture only a shorthand for core.run_lua.
class sandbox_test : public scripting_fixture {
  protected:
    // Runs `code` as //lua does; true when it ran without an error.
    bool run(const std::string& code) { return core.run_lua(code); }
};

// secret.lua sits outside the scripts folder, helper.lua inside it, and binary.lua begins like a
// precompiled chunk.
TEST_F(sandbox_test, escapes_are_closed) {
    write_file("secret.lua", "qv.send('escaped')\nreturn true\n");
    write_file("scripts/lib/helper.lua", "return { answer = 42 }\n");
    write_file("scripts/binary.lua", std::string("\x1bLua\x54", 5));
    start();
    port.echoed.clear();
    // runs is what run() must return for the code.
    struct escape_case {
        const char* code;
        bool runs;  // without an error
    } cases[] = {
        {"assert(io == nil)", true},
        {"assert(os.execute == nil and os.remove == nil and os.getenv == nil and os.exit == nil)", true},
        {"assert(type(os.clock()) == 'number' and type(os.time()) == 'number' and os.date('%Y'))", true},
        {"assert(dofile == nil and loadfile == nil and package == nil and debug == nil)", true},
        {"assert(string.dump == nil)", true},
        {"assert(load(string.char(27) .. 'Lua') == nil)", true},  // binary chunks are refused
        {"assert(load('return 1 + 1')() == 2)", true},
        {"local f = load('return x', 'c', 'bt', {x = 5}); assert(f() == 5)", true},
        {"require('lib.helper')", true},
        {"assert(require('lib.helper').answer == 42)", true},
        {"require('../secret')", false},
        {"require('..secret')", false},
        {"require('/etc/passwd')", false},
        {"require('binary')", false},
        {"require('missing')", false},
    };
    // No case may run secret.lua, so nothing is sent.
    for (const auto& c : cases) EXPECT_EQ(run(c.code), c.runs) << c.code;
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(sandbox_test, without_a_script_folder_require_finds_nothing) {
    // The module name below is built from the test folder's path, so a lookup without a folder
    // root could reach this file.
    write_file("etc_module.lua", "qv.send('escaped')\n");
    // Clears both paths; require must then fail however the module name is spelled.
    core.set_character("", "");
    EXPECT_FALSE(run("require('tmp.' .. '" + dir.substr(5) + "' .. '.etc_module')"));
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(sandbox_test, runaway_scripts_stop_with_one_line_and_the_state_lives_on) {
    // Limits are set before start(): 2 million instructions and 16 << 20 = 16,777,216 bytes.
    core.lua().set_instruction_budget(2'000'000);
    core.lua().set_memory_limit(16u << 20);
    start();
    // An empty line_part matches any line, since find("") returns 0; it is used where more than
    // one limit can be hit first.
    struct runaway_case {
        const char* code;
        const char* line_part;
    } cases[] = {
        {"while true do end", "//lua:1: stopped after 2 million instructions"},
        {"while true do pcall(function() while true do end end) end", "stopped after"},
        {"local t = {} for i = 1, 1e9 do t[i] = i end", "memory"},
        {"local s = string.rep('x', 1 << 30)", "memory"},
        {"local t = {} while true do t[#t + 1] = {} end", "memory"},
        {"while true do pcall(string.rep, 'x', 1 << 30) end", ""},  // memory or budget, whichever first
        {"local function f(n) return 1 + f(n + 1) end f(1)", ""},   // memory or stack, whichever first
        {"local function f() pcall(f) error('deep') end f()", "deep"},
        {"coroutine.wrap(function() while true do end end)()", "stopped after"},
        {"while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
         "stopped after"},
        {"error('plain failure')", "//lua:1: plain failure"},
        {"local t = nil; t.x = 1", "//lua:1: attempt to index"},
        {"error(setmetatable({}, {__tostring = function() while true do end end}))", ""},
    };
    // Each case must fail with one "Script error" line containing line_part, and the state must
    // still run a send afterwards.
    for (const auto& c : cases) {
        port.echoed.clear();
        EXPECT_FALSE(run(c.code)) << c.code;
        ASSERT_EQ(port.echoed.size(), 1u) << c.code;
        EXPECT_NE(port.echoed[0].find("Script error"), std::string::npos) << port.echoed[0];
        EXPECT_NE(port.echoed[0].find(c.line_part), std::string::npos) << c.code << " -> " << port.echoed[0];
        EXPECT_TRUE(run("qv.send('still alive')")) << "after " << c.code;
    }
    // Memory taken by the failed calls has been given back, leaving use below the 16 MiB limit.
    EXPECT_LT(core.lua().memory_used(), 16u << 20);
}

// With the default limits, deep recursion reaches Lua's stack limit before memory or budget, and
// the message says so.
TEST_F(sandbox_test, deep_recursion_with_the_default_limits_is_a_stack_overflow) {
    start();
    EXPECT_FALSE(run("local function f(n) return 1 + f(n + 1) end f(1)"));
    EXPECT_TRUE(port.echoed_containing("//lua:1: stack overflow")) << ::testing::PrintToString(port.echoed);
    EXPECT_TRUE(run("qv.send('still alive')"));
}

TEST_F(sandbox_test, a_broken_script_file_is_named_and_the_other_files_still_load) {
    write_file("scripts/1_good.lua", "qv.alias('a', 'first')\n");
    write_file("scripts/2_syntax.lua", "qv.alias('b', 'x'\n");
    write_file("scripts/3_runtime.lua", "\n\nlocal x = nil + 1\n");
    write_file("scripts/4_bad_regex.lua", "qv.trigger('(oops', 'x')\nqv.alias('c', 'third')\n");
    write_file("scripts/notes.txt", "not a script");
    start();
    EXPECT_TRUE(port.echoed_containing("2_syntax.lua:2:")) << ::testing::PrintToString(port.echoed);
    EXPECT_TRUE(port.echoed_containing("3_runtime.lua:3:"));
    EXPECT_TRUE(port.echoed_containing("4_bad_regex.lua:1: trigger '(oops'"));
    EXPECT_EQ(core.process_input("a").commands, strings{"first"});
    EXPECT_EQ(core.process_input("c").commands, strings{"third"});
}

// Of 100000 sends in one call, only send_limit_per_second reach the port, and a single line
// reports the drop.
TEST_F(sandbox_test, sending_is_rate_limited_with_one_line) {
    start();
    EXPECT_TRUE(run("for i = 1, 100000 do qv.send('north') end"));
    EXPECT_EQ(port.sent.size(), static_cast<size_t>(scripting_core::send_limit_per_second));
    EXPECT_EQ(port.echoes_containing("commands in one second; the rest were dropped"), 1);
    // Moving the test clock 1000 ms forward starts a new second, so sending works again;
    // "south;;west" goes out as two commands, west last.
    velk_test_clock_advance_ms(1000);
    EXPECT_TRUE(run("qv.send('south;;west')"));
    EXPECT_EQ(port.sent.back(), "west");
}

// The script made an alias, a key and a timer; after its file is rewritten and reloaded, only the
// new alias is left, beside the player's own.
TEST_F(sandbox_test, reload_replaces_what_scripts_made_and_keeps_what_the_player_made) {
    write_file("scripts/s.lua", "qv.alias('x', 'old')\nqv.key('F5', 'scan')\nqv.timer(1, 'tick', true)\n");
    start();
    std::string error;
    ASSERT_TRUE(core.aliases.add("mine", "mine claim", 0, false, &error));
    write_file("scripts/s.lua", "qv.alias('x', 'new')\n");
    EXPECT_EQ(core.reload_scripts(), 1);
    EXPECT_EQ(core.process_input("x").commands, strings{"new"});
    EXPECT_EQ(core.process_input("mine").commands, strings{"mine claim"});
    EXPECT_FALSE(core.key_bound("F5"));
    EXPECT_TRUE(core.timers.all().empty());
}

// Handlers receive the event name and then its arguments. print joins its arguments with a tab,
// and urgent speech reaches the port prefixed "urgent: ".
TEST_F(sandbox_test, echo_print_sound_speak_and_events) {
    write_file("scripts/e.lua",
               "qv.on('logged_in', function(event, name) qv.echo('welcome ' .. name, 'green') end)\n"
               "qv.on('disconnected', function() print('gone', 1) end)\n"
               "qv.play_sound('ding') qv.speak('ready') qv.speak('hull breach', {urgent = true})\n"
               "qv.speak('calm', {urgent = false})\n"
               "assert(qv.on('no_such_event', print) == nil)\n");
    start();
    port.echoed.clear();
    port.colours.clear();
    core.fire_event("logged_in", "Zed");
    core.fire_event("disconnected");
    EXPECT_EQ(port.echoed, (strings{"welcome Zed", "gone\t1"}));
    // The 'green' colour name reaches the port as 0x00c000.
    EXPECT_EQ(port.colours[0], 0x00c000u);
    EXPECT_EQ(port.sounds, strings{"ding"});
    EXPECT_EQ(port.spoken, (strings{"ready", "urgent: hull breach", "calm"}));
}

}  // namespace
