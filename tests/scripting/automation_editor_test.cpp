// The editing behind the Preferences dialog: items of each kind listed, added, changed, switched off
// and on, deleted; refused input changes nothing; every change is in the character's file, and a
// switched-off item stays off after a reload.
#include "scripting/automation_editor.h"

#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Pairs the shared scripting fixture with an editor bound to its core, so edits apply to the live
// session and, once start() has set a character, to its automation file.
class automation_editor_test : public scripting_fixture {
  protected:
    automation_editor editor{core};
    std::string error;

    // Lists the editor's items of one kind as the row text the dialog shows.
    strings rows(automation_kind kind) {
        strings out;
        for (const auto& item : editor.items(kind)) out.push_back(automation_editor::row_text(kind, item));
        return out;
    }
    // A fresh core reading the saved file: what the next session gets.
    strings rows_after_reload(automation_kind kind) {
        recording_script_port other_port;
        scripting_core other{other_port, nullptr};
        // Reads the same character file and script folder the test session uses, so only what was
        // saved can appear.
        other.set_character(dir + "/automation.txt", dir + "/scripts");
        automation_editor other_editor{other};
        strings out;
        for (const auto& item : other_editor.items(kind))
            out.push_back(automation_editor::row_text(kind, item));
        return out;
    }
};

TEST_F(automation_editor_test, each_kind_is_added_changed_switched_and_deleted_and_saved) {
    start();
    // Made by a script, so it must not show among the editor's alias rows and must survive every
    // edit below.
    core.run_lua("qv.alias('scripted', 'look')");  // made by a script: not the dialog's
    struct kind_case {
        automation_kind kind;
        automation_item first, changed;
        strings rows_first, rows_changed;
    };
    automation_item trigger_first{"^(\\w+) attacks you", "flee", true, "combat", "red", "alarm"};
    trigger_first.once = true;
    automation_item trigger_changed{"^(\\w+) hails you", "", true, "", "#00ff00", ""};
    trigger_changed.gag = true;
    automation_item timer_first{"30", "score", true};
    timer_first.repeat = true;
    // In the row text a trigger without a command loses the arrow and lists its flags in brackets,
    // a timer reads "every" or "once after" by its repeat flag, and key names come back in one
    // fixed capitalisation.
    const kind_case cases[] = {
        {automation_kind::alias,
         {"k", "kill %1;;loot"},
         {"kk", "kill %1"},
         {"k  ->  kill %1;;loot"},
         {"kk  ->  kill %1"}},
        {automation_kind::trigger,
         trigger_first,
         trigger_changed,
         {"^(\\w+) attacks you  ->  flee  (once group=combat highlight=red sound=alarm)"},
         {"^(\\w+) hails you  (gag highlight=#00ff00)"}},
        {automation_kind::timer,
         timer_first,
         {"2.5", "look"},
         {"every 30 s  ->  score"},
         {"once after 2.5 s  ->  look"}},
        {automation_kind::key,
         {"ctrl+k", "kill"},
         {"Alt+2", "flee"},
         {"Ctrl+K  ->  kill"},
         {"Alt+2  ->  flee"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows_first[0]);
        // Index -1 adds a new item; index 0 below replaces the first in place.
        ASSERT_TRUE(editor.store(c.kind, -1, c.first, &error)) << error;
        EXPECT_EQ(rows(c.kind), c.rows_first);
        // Checked through a fresh core, so the row has to come from the saved file rather than
        // memory.
        EXPECT_EQ(rows_after_reload(c.kind), c.rows_first);
        ASSERT_TRUE(editor.store(c.kind, 0, c.changed, &error)) << error;
        EXPECT_EQ(rows(c.kind), c.rows_changed);
        ASSERT_TRUE(editor.set_enabled(c.kind, 0, false, &error)) << error;
        // Switched off, the item is still saved, and after a reload it lists with an "[off] "
        // prefix.
        EXPECT_EQ(rows_after_reload(c.kind), strings{"[off] " + c.rows_changed[0]});
        ASSERT_TRUE(editor.set_enabled(c.kind, 0, true, &error)) << error;
        EXPECT_EQ(rows_after_reload(c.kind), c.rows_changed);
        // After removal the kind's list is empty both live and in the file.
        ASSERT_TRUE(editor.remove(c.kind, 0, &error)) << error;
        EXPECT_TRUE(rows(c.kind).empty());
        EXPECT_TRUE(rows_after_reload(c.kind).empty());
    }
    EXPECT_EQ(core.process_input("scripted").commands, strings{"look"}) << "the script's alias is untouched";
}

TEST_F(automation_editor_test, switched_off_items_do_nothing_until_switched_on) {
    start();
    ASSERT_TRUE(editor.store(automation_kind::alias, -1, {"dk", "dock"}, &error));
    ASSERT_TRUE(editor.store(automation_kind::trigger, -1, {"^Docked", "undock"}, &error));
    ASSERT_TRUE(editor.store(automation_kind::key, -1, {"Ctrl+D", "status"}, &error));
    // A repeating 0.1-second timer that would fire on the ticks below if it were on.
    automation_item timer{"0.1", "ping"};
    timer.repeat = true;
    ASSERT_TRUE(editor.store(automation_kind::timer, -1, timer, &error));
    for (auto kind :
         {automation_kind::alias, automation_kind::trigger, automation_kind::key, automation_kind::timer})
        ASSERT_TRUE(editor.set_enabled(kind, 0, false, &error));
    core.tick(1000);
    // A switched-off alias is not expanded, so the typed word goes out unchanged.
    EXPECT_EQ(core.process_input("dk").commands, strings{"dk"});
    core.process_line(received_line::from_raw("Docked at Vega"));
    EXPECT_FALSE(core.key_bound("Ctrl+D"));
    core.tick(5000);
    // Nothing was sent: the switched-off trigger, key and timer all stayed silent.
    EXPECT_TRUE(port.sent.empty()) << ::testing::PrintToString(port.sent);
    for (auto kind :
         {automation_kind::alias, automation_kind::trigger, automation_kind::key, automation_kind::timer})
        ASSERT_TRUE(editor.set_enabled(kind, 0, true, &error));
    EXPECT_EQ(core.process_input("dk").commands, strings{"dock"});
    core.process_line(received_line::from_raw("Docked at Vega"));
    EXPECT_TRUE(core.run_key("Ctrl+D"));
    // The expected order is the trigger's command, then the key's, then a single "ping" from the
    // timer on this tick.
    core.tick(6000);
    EXPECT_EQ(port.sent, (strings{"undock", "status", "ping"}));
}

TEST_F(automation_editor_test, refused_input_changes_nothing_and_says_why) {
    start();
    ASSERT_TRUE(editor.store(automation_kind::trigger, -1, {"^Docked", "undock"}, &error));
    ASSERT_TRUE(editor.store(automation_kind::key, -1, {"F5", "score"}, &error));
    // A snapshot of the file, compared after every refusal to prove nothing was written.
    const std::string saved = read_file("automation.txt");
    struct refused_case {
        automation_kind kind;
        int index;
        automation_item item;
        const char* reason_part;
    } cases[] = {
        {automation_kind::trigger, 0, {"(unclosed", "x"}, "Trigger '(unclosed'"},
        {automation_kind::trigger, 0, {"^ok", "", true, "", "reddish"}, "unknown colour 'reddish'"},
        {automation_kind::alias, -1, {"two words", "x"}, "Alias 'two words'"},
        {automation_kind::alias, -1, {"^(bad", "x"}, "Alias '^(bad'"},
        {automation_kind::alias, -1, {"empty", ""}, "nothing to send"},
        {automation_kind::timer, -1, {"soon", "x"}, "not a number of seconds"},
        {automation_kind::timer, -1, {"-3", "x"}, "not a number of seconds"},
        {automation_kind::timer, -1, {"nan", "x"}, "not a number of seconds"},
        {automation_kind::key, 0, {"Hyper+Q", "x"}, "not a key name"},
        {automation_kind::key, 5, {"F6", "x"}, "gone"},
    };
    // Each refused store must name its reason; index 5 points past the single key, so that item is
    // reported gone.
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(editor.store(c.kind, c.index, c.item, &error)) << c.item.pattern;
        EXPECT_NE(error.find(c.reason_part), std::string::npos) << c.item.pattern << " -> " << error;
    }
    // There is no alias yet, so removing index 0 fails as well.
    EXPECT_FALSE(editor.remove(automation_kind::alias, 0, &error));
    EXPECT_EQ(read_file("automation.txt"), saved);
    EXPECT_EQ(rows(automation_kind::trigger), strings{"^Docked  ->  undock"});
    EXPECT_EQ(rows(automation_kind::key), strings{"F5  ->  score"});
}

TEST_F(automation_editor_test, without_a_character_a_change_holds_for_the_session_and_says_it_is_not_saved) {
    // Without start() no character is set: store reports failure with a "not" message, yet the
    // alias is live for this session.
    ASSERT_FALSE(editor.store(automation_kind::alias, -1, {"n", "north"}, &error));
    EXPECT_NE(error.find("not"), std::string::npos);
    EXPECT_EQ(core.process_input("n").commands, strings{"north"});
}

}  // namespace
