// Triggers beyond one line: over several lines, on prompts only, on the colour of the matched text,
// and capturing lines to a tab of their own; in the //trigger words, the file and qv.trigger.
#include "scripting/trigger_kinds.h"
#include "scripting/automation_file.h"
#include "scripting/script_commands.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Fixture with helpers that pass raw text to the core as a received line or as a prompt, plus a
// command runner bound to the inherited core.
class trigger_kinds_test : public scripting_fixture {
  protected:
    // Runs one typed client command and returns its reply text, such as "Trigger 1 made.", which
    // the tests compare whole or search.
    std::string command(const std::string& text) { return commands.run(text); }
    // Building the line from raw text strips colour codes into the plain text that patterns see,
    // while raw offsets remain for placing highlights.
    script_line_result line(const std::string& raw) {
        return core.process_line(received_line::from_raw(raw));
    }
    // Prompts go through their own entry point and return no result; only triggers marked as
    // prompt triggers react to them.
    void prompt(const std::string& raw) { core.process_prompt(received_line::from_raw(raw)); }

    // Members are built after the base class, so the core this binds to already exists.
    script_commands commands{core};
};

TEST_F(trigger_kinds_test, a_multi_line_trigger_matches_across_lines_once_with_its_captures) {
    start();
    // The pattern joins lines with \n and lines=2 sets the window. "Vela hails you" and "on
    // frequency 42." give "reply Vela 42". The next frequency line finds its lines already used.
    // Orm's frequency comes three lines later, which is outside the window. Kess matches because
    // the bold codes are not in the plain text.
    EXPECT_EQ(command("//trigger {^(\\w+) hails you\\n.*frequency (\\d+)} {reply %1 %2} lines=2"),
              "Trigger 1 made.");
    line("Vela hails you");
    line("on frequency 42.");
    line("on frequency 43.");  // those lines were used: no second reply
    line("Orm hails you");
    line("static");
    line("on frequency 7.");  // three lines apart: not within 2
    line("Kess hails you");
    line("\x1b[1mon frequency 9.\x1b[0m");  // colour codes are not in the plain text
    EXPECT_EQ(port.sent, (strings{"reply Vela 42", "reply Kess 9"}));
}

TEST_F(trigger_kinds_test, a_multi_line_highlight_and_gag_apply_to_the_line_that_completed_the_match) {
    start();
    trigger_options options;
    options.lines = 3;
    options.highlight = "red";
    options.gag = true;
    std::string error;
    // add returns 0 when it refuses and fills error, which is streamed into the failure message.
    ASSERT_NE(core.triggers.add("start\\n.*\\nend (\\w+)", options, &error), 0) << error;
    EXPECT_FALSE(line("start").gag);
    EXPECT_FALSE(line("middle").gag);
    // The first two lines pass untouched; only the line that completes the three-line match is
    // gagged and highlighted.
    const script_line_result last = line("end game");
    EXPECT_TRUE(last.gag);
    ASSERT_EQ(last.highlights.size(), 1u);
    // The highlight covers raw offsets 0 to 8, exactly "end game", and not the earlier lines of
    // the match.
    EXPECT_EQ(last.highlights[0].raw_begin, 0u);
    EXPECT_EQ(last.highlights[0].raw_end, 8u);
}

TEST_F(trigger_kinds_test, a_colour_trigger_fires_only_on_text_shown_in_its_colour) {
    start();
    EXPECT_EQ(command("//trigger {Orm} {flee} colour=red"), "Trigger 1 made.");
    struct colour_case {
        const char* raw;
        bool fires;
    };
    // Each case fires only when every character of the match is shown in red, in any of the red
    // spellings. A match that is partly red, red text elsewhere on the line, or a red span that
    // switches to yellow before "Orm" does not fire.
    const colour_case cases[] = {
        {"\x1b[31mOrm\x1b[0m attacks", true},
        {"\x1b[1;31mOrm\x1b[0m attacks", true},  // bright red is red
        {"\x1b[91mOrm\x1b[0m attacks", true},
        {"\x1b[38;5;9mOrm\x1b[0m attacks", true},  // the 256 colours' bright red
        {"\x1b[37mOrm\x1b[0m attacks", false},
        {"Orm attacks", false},                 // the default colour
        {"\x1b[31mOr\x1b[0mm attacks", false},  // not all of it
        {"\x1b[31mred \x1b[0mOrm", false},
        {"\x1b[31;1mtalk to \x1b[33mOrm", false},
        {"\x1b[33mtalk, \x1b[31mOrm!", true},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.raw);
        // Cleared per case, so each case counts only the sends its own line caused.
        port.sent.clear();
        line(c.raw);
        EXPECT_EQ(port.sent.size(), c.fires ? 1u : 0u);
    }
    EXPECT_NE(command("//trigger {x} {y} colour=mauve").find("unknown text colour 'mauve'"),
              std::string::npos);
}

TEST_F(trigger_kinds_test, a_prompt_trigger_sees_prompts_and_a_line_trigger_does_not) {
    start();
    EXPECT_EQ(command("//trigger {^HP (\\d+)>} {drink %1} prompt"), "Trigger 1 made.");
    EXPECT_EQ(command("//trigger {^HP} {line}"), "Trigger 2 made.");
    // The coloured prompt fires only trigger 1, with "40" captured from plain text. The line "HP
    // 40> look" fires only trigger 2, so the sends come in that order.
    prompt("\x1b[32mHP 40>\x1b[0m ");
    line("HP 40> look");
    EXPECT_EQ(port.sent, (strings{"drink 40", "line"}));
    // A prompt trigger over several lines is refused.
    EXPECT_NE(command("//trigger {a} {b} prompt lines=2").find("a prompt trigger matches one prompt"),
              std::string::npos);
}

TEST_F(trigger_kinds_test, a_capture_copies_or_moves_a_line_to_its_tab) {
    start();
    // tab= copies the line to the named tab. With gag added, the line is also kept from the main
    // output, which makes it a move.
    EXPECT_EQ(command("//trigger {^You get (.+)} {} tab=loot"), "Trigger 1 made.");
    EXPECT_EQ(command("//trigger {^\\[ooc\\]} {} gag tab=ooc"), "Trigger 2 made.");
    EXPECT_FALSE(line("You get 3 ore").gag);
    EXPECT_TRUE(line("\x1b[36m[ooc] Vela: hi\x1b[0m").gag);
    ASSERT_TRUE(core.run_lua("qv.echo_to('notes', 'fuel ' .. 12)"));
    EXPECT_EQ(port.tabbed,
              (strings{"loot: You get 3 ore", "ooc: [ooc] Vela: hi (spoken)", "notes: fuel 12 (spoken)"}));
    // A tab name containing a space is refused: the script call fails and the reason is echoed.
    EXPECT_FALSE(core.run_lua("qv.echo_to('two words', 'x')"));
    EXPECT_TRUE(port.echoed_containing("a tab name is 1 to 40 characters"))
        << ::testing::PrintToString(port.echoed);
    EXPECT_NE(command("//trigger {x} {y} tab=~R").find("a tab name"), std::string::npos);
}

TEST_F(trigger_kinds_test, the_new_kinds_are_kept_in_the_file_and_made_by_scripts) {
    start();
    command(
        "//trigger {^(\\w+) hails you\\n.*frequency (\\d+)} {reply %1 %2} lines=2 colour=yellow tab=hails");
    command("//trigger {^HP (\\d+)>} {drink %1} prompt");
    ASSERT_TRUE(core.save());
    const std::string saved = read_file("automation.txt");
    // Options are saved as the field after the send text, in the order lines, colour, tab.
    EXPECT_NE(saved.find("\treply %1 %2\tlines=2 colour=yellow tab=hails\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tdrink %1\tprompt\n"), std::string::npos) << saved;
    scripting_core restarted{port, nullptr};
    restarted.set_character(dir + "/automation.txt", dir + "/scripts");
    // A second core loads the saved file and writes it back byte for byte, proving the new options
    // survive a load.
    EXPECT_EQ(write_automation({restarted.aliases, restarted.triggers, restarted.timers, restarted.keys,
                                &restarted.watches}),
              saved);

    // A script trigger takes lines and prompt from its option table. lines = 11 is refused, and
    // the reason is echoed.
    ASSERT_TRUE(
        core.run_lua(R"(qv.trigger([[^a\nb\((\w*)\)]], function(m) qv.send('ab ' .. m[1]) end, {lines = 2})
                                qv.trigger('^> $', 'prompted', {prompt = true})
                                print(qv.trigger('z', 'z', {lines = 11})))"));
    EXPECT_TRUE(port.echoed_containing("a trigger spans 1 to 10 lines"))
        << ::testing::PrintToString(port.echoed);
    line("a");
    line("b(c)");
    prompt("> ");
    EXPECT_EQ(port.sent, (strings{"ab c", "prompted"}));
}

// "notify": the line goes to the shell as a desktop notice, from a line trigger, a prompt trigger and
// a script's trigger; qv.notify raises one of the script's own; the option is kept in the file.
TEST_F(trigger_kinds_test, a_notify_trigger_and_qv_notify_raise_notices) {
    start();
    EXPECT_EQ(command("//trigger {^(\\w+) pages you} {} notify"), "Trigger 1 made.");
    EXPECT_EQ(command("//trigger {^Cargo full>} {} prompt notify"), "Trigger 2 made.");
    // qv.notify raises its notice at once, which puts it first in the notices list. The script
    // trigger has no action, only notify.
    ASSERT_TRUE(core.run_lua("qv.trigger('^Docked', nil, {notify = true}) qv.notify('from a script')"));
    line("\x1b[31mVela\x1b[0m pages you: dinner?");
    line("nothing here");
    prompt("Cargo full> ");
    line("Docked at Vega.");
    // Notices carry the plain text with colour codes removed; the line that matched nothing raises
    // none.
    EXPECT_EQ(port.notices, (strings{"from a script", "Vela pages you: dinner?", "Cargo full> ", "Docked at Vega."}));
    ASSERT_TRUE(core.save());
    const std::string saved = read_file("automation.txt");
    // An empty send field is followed by the option field, so a notify-only trigger saves as a
    // tab, then "notify".
    EXPECT_NE(saved.find("\tnotify\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tprompt notify\n"), std::string::npos) << saved;
    EXPECT_NE(command("//trigger").find("notify"), std::string::npos) << "the list shows the option";
}

}  // namespace
