// The scripts' events: each reaches its handlers with its arguments, an event a handler causes is not
// delivered again inside it, and a handler of a flood-prone event that runs too often is switched off
// as a looping trigger is.
#include "tests/scripting/scripting_test_support.h"

#include <lua.hpp>

namespace {

using strings = std::vector<std::string>;

// A shell whose speech and sounds raise their events again, as the real shell's do.
class echoing_events_port : public recording_script_port {
  public:
    // Records the text through the base port first, then fires speech_said with it whenever a core
    // is attached, so a handler that speaks raises its own event again from inside itself.
    void speak(const std::string& text) override {
        recording_script_port::speak(text);
        if (core)
            core->fire_event("speech_said", text);
    }
    void play_sound(const std::string& name) override {
        recording_script_port::play_sound(name);
        if (core)
            core->fire_event("sound_played", name);
    }
    // Stays null until a test attaches the core built on this shell; while it is null, speech and
    // sounds are only recorded.
    scripting_core* core = nullptr;
};

class script_events_test : public scripting_fixture {
  protected:
    bool run(const std::string& code) { return core.run_lua(code); }
};

// Each case's expected echo is the event name, the first argument and the second argument joined
// by '|'; an empty second argument still leaves the last bar, as in "received_line|Docking
// complete.|".
TEST_F(script_events_test, each_event_reaches_its_handler_with_its_arguments) {
    start();
    struct event_case {
        const char* event;
        const char* argument;
        const char* second;
        const char* heard;
    } cases[] = {
        {"received_line", "Docking complete.", "", "received_line|Docking complete.|"},
        {"channel_line", "trade", "Selling ore cheap", "channel_line|trade|Selling ore cheap"},
        {"sound_played", "alarm", "", "sound_played|alarm|"},
        {"speech_said", "Hull breach", "", "speech_said|Hull breach|"},
        {"focus_in", "", "", "focus_in||"},
        {"focus_out", "", "", "focus_out||"},
        {"prompt", "HP 40> ", "", "prompt|HP 40> |"},
    };
    // Every handler is registered before any event fires, so each firing below also proves that no
    // other event's handler echoes: exactly one line must appear.
    for (const event_case& c : cases) {
        ASSERT_TRUE(run(std::string("qv.on('") + c.event +
                        "', function(e, a, b) qv.echo(e .. '|' .. a .. '|' .. b) end)"))
            << c.event;
    }
    for (const event_case& c : cases) {
        port.echoed.clear();
        EXPECT_TRUE(core.has_handlers(c.event)) << c.event;
        core.fire_event(c.event, c.argument, c.second);
        EXPECT_EQ(port.echoed, strings{c.heard}) << c.event;
    }
    EXPECT_FALSE(core.has_handlers("connected"));
    // Nothing registered 'connected', hence false above; here qv.on with an unknown name yields a
    // failing assert, so run_lua returns false.
    EXPECT_FALSE(run("assert(qv.on('received_lines', print))")) << "a misspelt event is refused";
}

TEST_F(script_events_test, an_event_a_handler_causes_is_not_delivered_inside_it) {
    // The core is built on the shell and the shell is then pointed back at it, because the shell
    // needs the core's address to fire events into it.
    echoing_events_port shell;
    scripting_core looping(shell, nullptr);
    shell.core = &looping;
    looping.set_character(dir + "/automation.txt", dir + "/scripts");
    ASSERT_TRUE(
        looping.run_lua("qv.on('speech_said', function(e, text) qv.speak('again: ' .. text) end)\n"
                        "qv.on('sound_played', function(e, name) qv.play_sound(name) end)"));
    // The handler speaks "again: Docked", which fires speech_said inside the handler; were it
    // delivered, the handler would speak again, so a single entry shows the nested event was
    // dropped.
    looping.fire_event("speech_said", "Docked");
    EXPECT_EQ(shell.spoken, strings{"again: Docked"});
    looping.fire_event("sound_played", "ding");
    EXPECT_EQ(shell.sounds, strings{"ding"});
    // The guard ends with the handlers: the next event is heard again.
    looping.fire_event("speech_said", "Undocked");
    EXPECT_EQ(shell.spoken, (strings{"again: Docked", "again: Undocked"}));
}

TEST_F(script_events_test, a_flood_prone_handler_that_runs_too_often_is_switched_off_with_one_line) {
    start();
    ASSERT_TRUE(
        run("count = 0 qv.on('received_line', function() count = count + 1 end)\n"
            "slow = 0 qv.on('ship_position', function() slow = slow + 1 end)"));
    port.echoed.clear();
    // Both events fire limit + 20 times; the received_line handler is switched off after limit
    // runs, while the ship_position handler runs every time.
    const int limit = scripting_core::trigger_fire_limit_per_second;
    for (int i = 0; i < limit + 20; i++) {
        core.fire_event("received_line", "spam");
        core.fire_event("ship_position");
    }
    // Exactly one notice, although twenty more firings follow the switch-off.
    EXPECT_EQ(port.echoes_containing("'received_line' handler ran more than"), 1);
    // Moving 1.5 s past the one-second window does not bring the handler back: "later" leaves
    // count at limit.
    velk_test_clock_advance_ms(1500);
    core.fire_event("received_line", "later");
    ASSERT_TRUE(run("qv.echo(count .. ' ' .. slow)"));
    EXPECT_EQ(port.echoed.back(), std::to_string(limit) + " " + std::to_string(limit + 20))
        << "the model's events are not paced; a switched-off handler stays off";
}

TEST_F(script_events_test, a_runaway_handler_is_stopped_and_the_next_event_still_runs) {
    start();
    // Only the channel 'loop' makes the handler spin forever, so the later 'trade' event shows the
    // same handler is still registered and runs.
    ASSERT_TRUE(
        run("qv.on('channel_line', function(e, channel) if channel == 'loop' then while true do end end "
            "qv.echo('heard ' .. channel) end)"));
    port.echoed.clear();
    core.fire_event("channel_line", "loop", "x");
    // The runaway run is reported with exactly one "Script error" line.
    EXPECT_EQ(port.echoes_containing("Script error"), 1) << ::testing::PrintToString(port.echoed);
    core.fire_event("channel_line", "trade", "y");
    EXPECT_EQ(port.echoed.back(), "heard trade");
}

}  // namespace
