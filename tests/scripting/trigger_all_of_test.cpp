// "And" triggers: patterns joined by " && " that must all match within N lines, in any order, with
// their captures numbered across the patterns; in the //trigger words, the file, the editor and
// qv.trigger.
#include "scripting/automation_editor.h"
#include "scripting/automation_file.h"
#include "scripting/script_commands.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

class trigger_all_of_test : public scripting_fixture {
  protected:
    std::string command(const std::string& text) { return commands.run(text); }
    // Lines go in through received_line::from_raw, so colour codes in the raw text are dealt with
    // as for received lines.
    script_line_result line(const std::string& raw) { return core.process_line(received_line::from_raw(raw)); }

    script_commands commands{core};
};

TEST_F(trigger_all_of_test, every_pattern_must_match_within_the_lines_in_any_order) {
    struct line_case {
        const char* name;
        strings lines;
        strings sent;
    };
    // With within=3 and "%1 %2", %1 is always the name and %2 the number, whichever line came
    // first; "too far apart" puts the frequency on the fourth line counting the hail, one past 3;
    // once fired, the hail is used up, so a later frequency alone does nothing.
    const line_case cases[] = {
        {"in order", {"Vela hails you", "static", "on frequency 42."}, {"reply Vela 42"}},
        {"the other order: captures still in pattern order", {"on frequency 42.", "Vela hails you"},
         {"reply Vela 42"}},
        {"one line holding both", {"Vela hails you on frequency 42."}, {"reply Vela 42"}},
        {"too far apart", {"Vela hails you", "a", "b", "on frequency 42."}, {}},
        {"only one of them", {"Vela hails you", "Orm hails you", "Kess hails you"}, {}},
        {"the newest match of a pattern counts", {"Vela hails you", "Orm hails you", "frequency 7"},
         {"reply Orm 7"}},
        {"lines are used up by a firing", {"Vela hails you", "frequency 42", "frequency 43"}, {"reply Vela 42"}},
        {"then fires again on new lines", {"Vela hails you", "frequency 42", "Orm hails you", "frequency 43"},
         {"reply Vela 42", "reply Orm 43"}},
        {"colour codes are not in the text", {"\x1b[33mVela\x1b[0m hails you", "\x1b[1mfrequency 9\x1b[0m"},
         {"reply Vela 9"}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh core per case keeps one case's partial matches out of the next.
        scripting_core fresh{port, nullptr};
        script_commands words{fresh};
        port.sent.clear();
        ASSERT_EQ(words.run("//trigger {^(\\w+) hails you && frequency (\\d+)} {reply %1 %2} within=3"),
                  "Trigger 1 made.");
        for (const std::string& raw : c.lines) fresh.process_line(received_line::from_raw(raw));
        EXPECT_EQ(port.sent, c.sent);
    }
}

TEST_F(trigger_all_of_test, lines_the_trigger_did_not_see_still_count) {
    start();
    ASSERT_EQ(command("//trigger {^(\\w+) hails you && frequency (\\d+)} {reply %1 %2} within=2 group=comms"),
              "Trigger 1 made.");
    ASSERT_EQ(command("//trigger {never matched} {x}"), "Trigger 2 made.");  // the lines reach the triggers
    line("Vela hails you");
    core.triggers.set_group_enabled("comms", false);
    line("static");
    line("more static");
    core.triggers.set_group_enabled("comms", true);
    // The lines passed while the group was off still count: the frequency is the fourth line from
    // the hail, past within=2; then Orm's hail finds it one line back and fires, order not
    // mattering.
    line("frequency 4");  // four lines after the hail: not within 2
    line("Orm hails you");
    EXPECT_EQ(port.sent, (strings{"reply Orm 4"}));
}

TEST_F(trigger_all_of_test, a_bad_and_is_refused_with_its_reason) {
    start();
    struct refusal {
        const char* command;
        const char* reason;
    };
    // Within must be 2 to 10; with within= a pattern needs " && " with spaces; errors number the
    // patterns from 1; an empty pattern between separators, nine patterns, or lines=, prompt or
    // colour= are refused.
    const refusal cases[] = {
        {"//trigger {a && b} {x} within=11", "within 2 to 10 lines"},
        {"//trigger {a && b} {x} within=1", "within 2 to 10 lines"},
        {"//trigger {a && b} {x} within=0", "within 2 to 10 lines"},
        {"//trigger {a and b} {x} within=3", "two or more patterns joined by \" && \""},
        {"//trigger {a && (b} {x} within=3", "pattern 2 of the \"and\": offset"},
        {"//trigger {a &&  && b} {x} within=3", "pattern 2 of the \"and\" is empty"},
        {"//trigger {1 && 2 && 3 && 4 && 5 && 6 && 7 && 8 && 9} {x} within=3", "at most 8 patterns"},
        {"//trigger {a && b} {x} within=3 lines=2", "takes no lines=, prompt or colour="},
        {"//trigger {a && b} {x} within=3 prompt", "takes no lines=, prompt or colour="},
        {"//trigger {a && b} {x} within=3 colour=red", "takes no lines=, prompt or colour="},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string answer = command(c.command);
        EXPECT_NE(answer.find("not made"), std::string::npos) << answer;
        EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
    }
    // No refused command left a trigger behind.
    EXPECT_TRUE(core.triggers.all().empty());
    // Without within=, " && " is part of one regular expression, as it always was.
    EXPECT_EQ(command("//trigger {a && b} {plain}"), "Trigger 1 made.");
    line("a && b");
    EXPECT_EQ(port.sent, (strings{"plain"}));
}

TEST_F(trigger_all_of_test, the_highlight_and_gag_apply_to_the_line_that_completed_the_set) {
    start();
    trigger_options options;
    options.within = 2;
    options.highlight = "red";
    options.gag = true;
    std::string error;
    // add returns 0 and fills error on failure; a nonzero answer means the trigger was made.
    ASSERT_NE(core.triggers.add("^start && end (\\w+)", options, &error), 0) << error;
    // The first pattern alone completes nothing, so that line is not gagged.
    EXPECT_FALSE(line("start").gag);
    const script_line_result last = line("the end game");
    EXPECT_TRUE(last.gag);
    ASSERT_EQ(last.highlights.size(), 1u);
    // The highlight covers the second pattern's match, "end game", in "the end game": it starts at
    // byte 4 and ends before byte 12, eight bytes later.
    EXPECT_EQ(last.highlights[0].raw_begin, 4u);
    EXPECT_EQ(last.highlights[0].raw_end, 12u);
}

TEST_F(trigger_all_of_test, an_and_is_kept_in_the_file_edited_and_made_by_scripts) {
    start();
    ASSERT_EQ(command("//trigger {^(\\w+) hails you && frequency (\\d+)} {reply %1 %2} within=4 tab=hails"),
              "Trigger 1 made.");
    ASSERT_TRUE(core.save());
    const std::string saved = read_file("automation.txt");
    // The file keeps tab-separated fields with each backslash doubled, and the options as
    // "tab=hails within=4".
    EXPECT_NE(saved.find("trigger\t^(\\\\w+) hails you && frequency (\\\\d+)\treply %1 %2\ttab=hails within=4\n"),
              std::string::npos)
        << saved;
    scripting_core restarted{port, nullptr};
    restarted.set_character(dir + "/automation.txt", dir + "/scripts");
    // Writing out what the restarted core read gives the saved text exactly, so reading the file
    // loses nothing.
    EXPECT_EQ(write_automation({restarted.aliases, restarted.triggers, restarted.timers, restarted.keys,
                                &restarted.watches}),
              saved);
    EXPECT_NE(command("//trigger").find("tab=hails within=4"), std::string::npos);

    automation_editor editor{core};
    std::vector<automation_item> items = editor.items(automation_kind::trigger);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].within, 4);
    EXPECT_NE(automation_editor::row_text(automation_kind::trigger, items[0]).find("within=4"),
              std::string::npos);
    items[0].within = 2;
    std::string error;
    // The editor applies the same 2 to 10 rule as the command: within 2 is stored, within 12 is
    // refused with the same reason.
    ASSERT_TRUE(editor.store(automation_kind::trigger, 0, items[0], &error)) << error;
    items[0].within = 12;
    EXPECT_FALSE(editor.store(automation_kind::trigger, 0, items[0], &error));
    EXPECT_NE(error.find("within 2 to 10 lines"), std::string::npos) << error;
    port.sent.clear();
    line("Vela hails you");
    line("x");
    line("frequency 5");  // three lines: not within the edited 2
    line("Orm hails you");
    // With within cut to 2, the frequency three lines after Vela's hail misses it, but Orm's hail
    // on the next line completes the set.
    EXPECT_EQ(port.sent, (strings{"reply Orm 5"}));

    ASSERT_TRUE(core.run_lua(R"(qv.trigger('^dock (%w+) && ^cargo (%d+)', 'unused', {within = 1}))"));
    // A bad within from qv.trigger is echoed instead of raising, since run_lua still succeeded.
    EXPECT_TRUE(port.echoed_containing("within 2 to 10 lines")) << ::testing::PrintToString(port.echoed);
    ASSERT_TRUE(core.run_lua(R"(qv.trigger([[^dock (\w+) && ^cargo (\d+)]],
                                function(m) qv.send(m[1] .. '/' .. m[2] .. '/' .. m[0]) end, {within = 2}))"));
    port.sent.clear();
    line("dock Kestrel");
    line("cargo 12");
    // A Lua handler receives the captures numbered across patterns, m[1] and m[2], and m[0] is
    // "cargo 12", the match on the line that completed the set.
    EXPECT_EQ(port.sent, (strings{"Kestrel/12/cargo 12"}));
}

}  // namespace
