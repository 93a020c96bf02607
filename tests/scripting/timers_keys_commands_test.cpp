// Timers on the caller's clock, key bindings, and the "//" words.
#include "scripting/script_commands.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

class timers_keys_commands_test : public scripting_fixture {};

TEST_F(timers_keys_commands_test, timers_fire_on_the_ticked_clock) {
    start();
    // A one-shot timer of 1 s sending "once" and a repeating one of 0.5 s sending "again".
    core.timers.add(1.0, false, "once", 0, false);
    core.timers.add(0.5, true, "again", 0, false);
    core.tick(10000);  // the first tick starts the clock
    // 499 ms after the clock started, nothing is due yet.
    core.tick(10499);
    EXPECT_TRUE(port.sent.empty());
    // At 10500 "again" fires; at 11000 "once" and the second "again" are both due and fire in the
    // order made; at 11200 nothing is due.
    core.tick(10500);
    core.tick(11000);
    core.tick(11200);
    EXPECT_EQ(port.sent, (strings{"again", "once", "again"}));  // due together: in the order they were made
    port.sent.clear();
    core.tick(60000);  // a stalled loop: the repeating timer fires once, not a hundred times
    EXPECT_EQ(port.sent, strings{"again"});
    // The one-shot is gone after firing, leaving only the repeating timer.
    EXPECT_EQ(core.timers.all().size(), 1u);
}

TEST_F(timers_keys_commands_test, lua_timers_and_keys) {
    write_file("scripts/k.lua",
               "local n = 0\n"
               "local id = qv.timer(1, function(id) n = n + 1; qv.send('beat ' .. n) end, true)\n"
               "qv.timer(2.5, function() qv.cancel_timer(id) end)\n"
               "qv.key('KP_5', function(key) qv.send('pressed ' .. key) end)\n"
               "qv.key('alt+1', 'orbit 1')\n"
               "assert(qv.key('Hyper+Z', 'x') == nil)\n");
    start();
    // Ticks every 100 ms for 5 s; the repeater beats at 1 s and 2 s, and at 2.5 s the one-shot
    // cancels it, so no third beat.
    for (uint64_t t = 0; t <= 5000; t += 100) core.tick(100000 + t);
    EXPECT_EQ(port.sent, (strings{"beat 1", "beat 2"}));
    port.sent.clear();
    // Lookups normalise the name, so "kp_5" finds KP_5 and "Alt+1" finds the binding made as
    // 'alt+1'; an unbound key returns false.
    EXPECT_TRUE(core.key_bound("kp_5"));
    EXPECT_TRUE(core.run_key("KP_5"));
    EXPECT_TRUE(core.run_key("Alt+1"));
    EXPECT_FALSE(core.run_key("F6"));
    EXPECT_EQ(port.sent, (strings{"pressed KP_5", "orbit 1"}));
}

TEST(key_names, normalise) {
    struct name_case {
        const char* typed;
        const char* normal;
    } cases[] = {{"F5", "F5"},
                 {"f12", "F12"},
                 {"ctrl+k", "Ctrl+K"},
                 {"Shift+Alt+Ctrl+x", "Ctrl+Alt+Shift+X"},
                 {"Alt+1", "Alt+1"},
                 {"kp_5", "KP_5"},
                 {"KP_add", "KP_ADD"},
                 {"control+pageup", "Ctrl+PageUp"},
                 {"F25", ""},
                 {"Hyper+K", ""},
                 {"", ""},
                 {"Ctrl+", ""},
                 {"KP_55", ""},
                 {"Ctrl+Escape", "Ctrl+Escape"}};
    for (const auto& c : cases) EXPECT_EQ(normalise_key_name(c.typed), c.normal) << c.typed;
}

TEST_F(timers_keys_commands_test, command_words) {
    start();
    script_commands commands(core);
    // A command word is matched case-insensitively but whole, so "//al" and "//commands" are not
    // handled, nor is a line without "//".
    EXPECT_TRUE(commands.handles("//alias"));
    EXPECT_TRUE(commands.handles("//TRIGGER x"));
    EXPECT_FALSE(commands.handles("//al"));
    EXPECT_FALSE(commands.handles("//commands"));
    EXPECT_FALSE(commands.handles("alias x"));
    struct command_case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"//alias", "No aliases."},
        {"//alias k kill %1;;loot", "Alias 'k' = kill %1;;loot"},
        {"//alias {^go (\\w+)$} {fly %1}", "Alias '^go (\\w+)$' = fly %1"},
        {"//alias {^(bad} x", "Alias '^(bad' not made: offset 5: missing closing parenthesis"},
        {"//alias", "Aliases:\n  k = kill %1;;loot\n  ^go (\\w+)$ = fly %1"},
        {"//alias -d k", "Alias 'k' deleted."},
        {"//alias -d k", "No alias 'k'."},
        {"//trigger {^(\\w+) waves} {wave %1} once group=social", "Trigger 1 made."},
        {"//trigger {x} {} sparkle", "Trigger not made: unknown option 'sparkle'."},
        {"//trigger {^Fuel low} {} speak=urgent", "Trigger 2 made."},
        {"//trigger -g social off", "Trigger group 'social' off."},
        {"//trigger",
         "Triggers:\n  1. {^(\\w+) waves} {wave %1} once group=social\n  2. {^Fuel low} {} speak=urgent"},
        {"//trigger -d {^(\\w+) waves}", "Trigger '^(\\w+) waves' deleted."},
        {"//timer 5 repeat score;;look", "Timer 1 started."},
        {"//timer abc x", "Usage: //timer seconds [repeat] commands"},
        {"//timer -d 1", "Timer 1 stopped."},
        {"//key ctrl+k kill", "Key Ctrl+K = kill"},
        {"//key Hyper+k kill", "'Hyper+k' is not a key name (F5, Ctrl+K, Alt+1, KP_5 ...)."},
        {"//key -d Ctrl+K", "Key Ctrl+K unbound."},
        {"//lua qv.send('from lua')", ""},
        {"//lua", "Usage: //lua code"},
        {"//reload", "Scripts reloaded: 0 file(s) ran cleanly."},
    };
    for (const auto& c : cases) EXPECT_EQ(commands.run(c.line), c.answer) << c.line;
    // Only the //lua case sends anything; a //lua with code answers with an empty string.
    EXPECT_EQ(port.sent, strings{"from lua"});
    EXPECT_FALSE(script_commands::help_lines().empty());
}

}  // namespace
