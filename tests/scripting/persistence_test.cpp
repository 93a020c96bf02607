// Saving a character's aliases, triggers, timers and keys: the round trip, export and import, and a
// damaged file that loads what it can and names what it skipped.
#include "scripting/automation_file.h"
#include "scripting/character_files.h"
#include "scripting/script_commands.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Fills a core with one item of each kind, chosen to stress the file format: tabs, backslashes,
// ";;" in a body, and every trigger option.
class persistence_test : public scripting_fixture {
  protected:
    // Takes the target core as a parameter. A failed ASSERT here returns only from this helper,
    // not from the calling test.
    void define_everything(scripting_core& target) {
        std::string error;
        // The trailing 0, false pair is what the tests use for the player's own items. The alias
        // added with 5, true in the round-trip test is left out of the saved file.
        ASSERT_TRUE(target.aliases.add("k", "kill %1;;loot", 0, false, &error));
        // The body holds a backslash and a tab, which the file format must escape and restore; the
        // round trip checks this through process_input.
        ASSERT_TRUE(target.aliases.add("^say (.*)$", "say \\ %1\twith tab", 0, false, &error));
        trigger_options options;
        options.send = "flee";
        options.group = "combat";
        options.once = true;
        options.gag = true;
        options.speak = true;
        options.highlight = "#12ab34";
        options.sound = "alarm";
        // add returns 0 on failure and fills error; the pattern's "\\t" reaches the regex as a
        // backslash and t, not as a tab.
        ASSERT_NE(target.triggers.add("^(\\w+) attacks\\t you$", options, &error), 0) << error;
        ASSERT_NE(target.triggers.add("plain", {}, &error), 0);
        // A backslash in a group or sound name comes back as it went.
        trigger_options slashed;
        slashed.group = "back\\slash";
        slashed.sound = "c:\\beep";
        ASSERT_NE(target.triggers.add("slashed", slashed, &error), 0);
        trigger_options urgent;
        urgent.speak = urgent.speak_urgent = true;
        // Both speak flags set; the saved text must then contain "speak=urgent".
        ASSERT_NE(target.triggers.add("^Hull breach", urgent, &error), 0);
        // A disabled group is part of what is saved; the reloaded core must report "combat" as
        // off.
        target.triggers.set_group_enabled("combat", false);
        // The true here is the repeat flag that the round trip reads back from timers.all()[0].
        target.timers.add(2.5, true, "score", 0, false);
        ASSERT_TRUE(target.keys.bind("ctrl+k", "kill", 0, false));
    }
};

TEST_F(persistence_test, save_and_load_round_trip_without_script_made_items) {
    start();
    define_everything(core);
    std::string error;
    ASSERT_TRUE(core.aliases.add("scripted", "x", 5, true, &error));
    // save() writes automation.txt in the test folder that start() set up.
    ASSERT_TRUE(core.save());
    const std::string saved = read_file("automation.txt");
    EXPECT_EQ(saved.find("scripted"), std::string::npos);
    EXPECT_NE(saved.find("speak=urgent"), std::string::npos);

    // A second core pointed at the same file loads it in set_character, without start(). Writing
    // its sets back must give the saved text byte for byte.
    scripting_core reloaded{port, nullptr};
    reloaded.set_character(dir + "/automation.txt", dir + "/scripts");
    EXPECT_EQ(write_automation({reloaded.aliases, reloaded.triggers, reloaded.timers, reloaded.keys}), saved);
    EXPECT_EQ(reloaded.process_input("say hi").commands, strings{"say \\ hi\twith tab"});
    EXPECT_FALSE(reloaded.triggers.group_enabled("combat"));
    EXPECT_EQ(reloaded.triggers.all().size(), 4u);
    // Bound as "ctrl+k" and found as "Ctrl+K", so the lookup does not depend on the case or
    // spelling of the key name.
    EXPECT_TRUE(reloaded.key_bound("Ctrl+K"));
    ASSERT_EQ(reloaded.timers.all().size(), 1u);
    EXPECT_TRUE(reloaded.timers.all()[0].repeat);
    // No temporary file is left beside it.
    int files = 0;
    // Counts regular files only, so the scripts folder does not count. Any file left from writing
    // beside automation.txt would make the count 2.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// The script tries to redefine the player's alias k, trigger danger and key F5, defines its own
// alias twice, switches the player's group off, and removes trigger ids 1 to 10.
TEST_F(persistence_test, a_script_never_replaces_or_unsaves_the_players_items) {
    write_file("automation.txt",
               "# quorvane automation 1\n"
               "alias\tk\tkill %1\n"
               "trigger\tdanger\tflee\tgroup=combat\n"
               "key\tF5\tscore\n");
    write_file("scripts/s.lua",
               "qv.alias('k', function() return 'kiss' end)\n"
               "qv.trigger('danger', function() qv.send('hide') end)\n"
               "qv.key('F5', 'inventory')\n"
               "qv.alias('own', 'one')\n"
               "qv.alias('own', 'two')\n"
               "qv.enable_group('combat', false)\n"
               "for id = 1, 10 do qv.remove_trigger(id) end\n");
    start();
    // One refusal each for the alias, the trigger and the key: 3.
    EXPECT_EQ(port.echoes_containing("a script does not replace it"), 3);
    EXPECT_EQ(core.process_input("k rat").commands, strings{"kill rat"});
    // For the script's own alias, the second definition replaces the first.
    EXPECT_EQ(core.process_input("own").commands, strings{"two"});
    EXPECT_FALSE(core.triggers.group_enabled("combat"));  // the script's switch holds this session
    ASSERT_TRUE(core.save());
    const std::string saved = read_file("automation.txt");
    for (const char* kept : {"alias\tk\tkill %1", "trigger\tdanger\tflee", "key\tF5\tscore"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    // The script's switch of the group does not reach the file, and neither does its own alias.
    EXPECT_EQ(saved.find("group_off"), std::string::npos);
    EXPECT_EQ(saved.find("own"), std::string::npos);

    // The player's own switch is saved and overrules the script's.
    script_commands commands(core);
    // The player's command turns the group on and overrides the script until the scripts run
    // again.
    commands.run("//trigger -g combat on");
    EXPECT_TRUE(core.triggers.group_enabled("combat"));
    core.reload_scripts();  // the script switches it off again, for this session only
    EXPECT_FALSE(core.triggers.group_enabled("combat"));
    commands.run("//trigger -g combat off");
    commands.run("//trigger -g combat on");
    // Ending the player's own sequence with "on" leaves no group_off line in the file.
    EXPECT_EQ(read_file("automation.txt").find("group_off"), std::string::npos);
}

// Exports from one core and imports into a second core that has its own file.
TEST_F(persistence_test, export_and_import_through_the_commands) {
    start();
    define_everything(core);
    script_commands commands(core);
    EXPECT_EQ(commands.run("//export " + dir + "/shared.txt"), "Exported to " + dir + "/shared.txt.");

    scripting_core other{port, nullptr};
    other.set_character(dir + "/other.txt", dir + "/scripts");
    script_commands other_commands(other);
    // Braces wrap the path. Without "yes" the import only lists what it would add.
    EXPECT_NE(other_commands.run("//import {" + dir + "/shared.txt}").find("Nothing was added yet."),
              std::string::npos);
    EXPECT_TRUE(other.aliases.all().empty());  // listed, not yet added
    EXPECT_EQ(other_commands.run("//import {" + dir + "/shared.txt} yes"),
              "Imported 8 item(s) from " + dir + "/shared.txt.");
    EXPECT_EQ(other.process_input("k rat").commands, (strings{"kill rat", "loot"}));
    // The import saves to the second core's file straight away, with ";;" kept inside the body.
    EXPECT_NE(read_file("other.txt").find("alias\tk\tkill %1;;loot"), std::string::npos);  // saved at once
    // A file that cannot be read gives one message and adds nothing.
    EXPECT_EQ(other_commands.run("//import " + dir + "/missing.txt"),
              "Could not read " + dir + "/missing.txt.");
}

TEST_F(persistence_test, damaged_file_loads_what_it_can_and_names_what_it_skipped) {
    write_file("automation.txt",
               "# quorvane automation 1\n"
               "alias\tgood\tfine\n"
               "alias\tonly two fields\n"
               "trigger\t(broken\tx\t\n"
               "trigger\tok\tx\tgag sparkle\n"
               "trigger\tlit\t\thighlight=reddish\n"
               "timer\tsoon\tonce\tx\n"
               "timer\t-1\tonce\tx\n"
               "key\tHyper+Q\tx\n"
               "alias\tbad\\qescape\tx\n"
               "\x01\x02\xff garbage\n"
               "trigger\tstill\tworks\t\r\n"
               "alias\ttrunc");  // cut off mid-line, no newline
    start();
    // Of all the lines, only "good" survives as an alias and only "still" as a trigger.
    EXPECT_EQ(core.aliases.all().size(), 1u);
    EXPECT_EQ(core.triggers.all().size(), 1u);
    // The "\r" of the CRLF ending does not end up in any field, so the send text is exactly
    // "works".
    EXPECT_EQ(core.triggers.all()[0]->send, "works");
    for (int line : {3, 4, 5, 6, 7, 8, 9, 10, 11, 13})
        EXPECT_TRUE(port.echoed_containing("line " + std::to_string(line) + ":")) << line;
    EXPECT_TRUE(port.echoed_containing("line 4: trigger '(broken': offset"));
    EXPECT_TRUE(port.echoed_containing("unknown trigger option 'sparkle'"));
    // Good lines, including the CRLF one, produce no message.
    EXPECT_FALSE(port.echoed_containing("line 2:"));
    EXPECT_FALSE(port.echoed_containing("line 12:"));
}

// The second core's path has a regular file where its folder should be, so save() fails. The old
// file must be left byte for byte as it was.
TEST_F(persistence_test, a_failed_save_keeps_the_old_file) {
    start();
    std::string error;
    ASSERT_TRUE(core.aliases.add("a", "b", 0, false, &error));
    ASSERT_TRUE(core.save());
    const std::string before = read_file("automation.txt");
    scripting_core broken{port, nullptr};
    broken.set_character(dir + "/automation.txt/inside_a_file.automation", "");  // no folder can be made
    EXPECT_FALSE(broken.save());
    EXPECT_TRUE(port.echoed_containing("Could not write"));
    EXPECT_EQ(read_file("automation.txt"), before);
}

// The core is never started, and its char_configs folder does not exist until save() creates it.
TEST_F(persistence_test, a_new_characters_folder_is_made_at_the_first_save) {
    scripting_core fresh{port, nullptr};
    fresh.set_character(dir + "/char_configs/vela.automation", "");
    std::string error;
    ASSERT_TRUE(fresh.aliases.add("sc", "score", 0, false, &error));
    EXPECT_TRUE(fresh.save());
    EXPECT_NE(read_file("char_configs/vela.automation").find("alias\tsc\tscore"), std::string::npos);
}

}  // namespace

namespace {

// character_files_for maps a name to paths under char_configs and char_scripts. An empty name, a
// leading dot, a path separator, a colon or a control character gives an empty automation path.
TEST(character_files_test, names_that_could_leave_the_folders_get_no_files) {
    const character_files zed = character_files_for("Zed");
    EXPECT_EQ(zed.automation_path, "char_configs/Zed.automation");
    EXPECT_EQ(zed.script_folder, "char_scripts/Zed");
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", ".hidden", "c:evil", "tab\there"})
        EXPECT_TRUE(character_files_for(bad).automation_path.empty()) << bad;
}

}  // namespace
