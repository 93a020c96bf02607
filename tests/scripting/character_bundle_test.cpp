// Sharing a character: the export file holding the items and the Lua scripts, its reader's refusals,
// and //import listing what a file holds before anything is added or run.
#include <sys/stat.h>
#include <unistd.h>

#include "scripting/character_bundle.h"
#include "scripting/script_commands.h"
#include "tests/scripting/scripting_test_support.h"

namespace {

using strings = std::vector<std::string>;

// Builds one part of an export file: the kind, the byte count of the body, an optional name, a
// newline, the body and a closing newline. For example, part("script", "x", "a.lua") gives "script
// 1 a.lua\nx\n". Because the body's size is given up front, a body may hold lines that look like
// "end" or like another part's header.
std::string part(const char* kind, const std::string& bytes, const std::string& name = "") {
    return std::string(kind) + " " + std::to_string(bytes.size()) + (name.empty() ? "" : " " + name) + "\n" +
           bytes + "\n";
}

// The three scripts hold text that a line-by-line reader could mistake for structure: an "end"
// line, an empty body, and a line reading "script 3 x". Each one must still come back with its
// name and text, in the same order.
TEST(character_bundle, the_file_reads_back_what_was_written) {
    character_bundle bundle;
    bundle.automation = "# quorvane automation 2\nalias\tk\tkill\n";
    bundle.scripts = {{"fuel.lua", "qv.echo('x')\nend\n"}, {"lib/util.lua", ""}, {"b.lua", "\n\nscript 3 x\n"}};
    const std::string text = write_character_bundle(bundle);
    EXPECT_TRUE(is_character_bundle(text));
    character_bundle back;
    std::string error;
    ASSERT_TRUE(read_character_bundle(text, &back, &error)) << error;
    EXPECT_EQ(back.automation, bundle.automation);
    ASSERT_EQ(back.scripts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.scripts[i].name, bundle.scripts[i].name);
        EXPECT_EQ(back.scripts[i].text, bundle.scripts[i].text);
    }
}

TEST(character_bundle, a_bad_file_is_refused_whole_with_where_and_why) {
    const std::string head = "# quorvane export 1\n";
    const std::string automation = part("automation", "alias\tk\tkill\n");
    struct bad_case {
        std::string text;
        const char* error;
    };
    // Each expected error is matched as a substring, so some cases check only the reason and not
    // the line. Every script-name case is refused by the reader itself, so these files never get
    // as far as writing anything.
    const bad_case cases[] = {
        {"# quorvane automation 2\n", "line 1: not a quorvane export"},
        {"# quorvane export x\nend\n", "line 1: not a version number: 'x'"},
        {"# quorvane export 2\nend\n", "line 1: an export of version 2, newer than this client reads (1)"},
        {head, "line 2: the file ends without its \"end\" line"},
        {head + automation, "line 5: the file ends without its \"end\" line"},
        {head + "automation 99\nabc\nend\n", "line 2: the file ends inside the automation part"},
        {head + "automation 2\nabc\nend\n", "line 2: the file ends inside the automation part"},
        {head + automation + automation + "end\n", "line 5: a second automation part"},
        {head + "music 3\nabc\nend\n", "line 2: 'music' is not \"automation\", \"script\" or \"end\""},
        {head + "script x a.lua\nend\n", "line 2: 'script x a.lua' is not"},
        {head + "automation 1 name\nx\nend\n", "line 2: \"automation SIZE\" has no name"},
        {head + "script 1\nx\nend\n", "line 2: a script without a name"},
        {head + automation + part("script", "x", "../evil.lua") + "end\n", "line 5: script '../evil.lua': '..'"},
        {head + part("script", "x", "a/../../evil.lua") + "end\n", "'..' would leave the script folder"},
        {head + part("script", "x", "/etc/evil.lua") + "end\n", "an absolute path would leave"},
        {head + part("script", "x", "C:/evil.lua") + "end\n", "a ':' names a drive"},
        {head + part("script", "x", "lib/a.lua:hidden.lua") + "end\n", "a ':' names a drive"},
        {head + part("script", "x", "lib\\evil.lua") + "end\n", "a backslash"},
        {head + part("script", "x", "evil.sh") + "end\n", "ends in .lua"},
        {head + part("script", "x", "lib//a.lua") + "end\n", "an empty folder name"},
        {head + part("script", "x", ".hidden.lua") + "end\n", "starting with '.'"},
        {head + part("script", "x", "a\x01.lua") + "end\n", "a control byte"},
        {head + part("script", "x", "a.lua") + part("script", "y", "a.lua") + "end\n",
         "line 4: script 'a.lua' twice"},
        {head + automation + "end\nmore", "line 5: bytes after the \"end\" line"},
    };
    // Every case must fail as a whole: the read returns false, the error holds the expected words,
    // and the output bundle is left empty.
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.text);
        character_bundle out;
        // The output bundle is filled beforehand so the check at the end shows that a refused read
        // clears what the bundle held, not only that it adds nothing.
        out.automation = "stale";
        std::string error;
        EXPECT_FALSE(read_character_bundle(c.text, &out, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(out.automation.empty() && out.scripts.empty());
    }
}

class sharing_test : public scripting_fixture {
  protected:
    // Each call builds a fresh script_commands over the core it is given, so the same helper
    // drives both the exporting character and the importing one.
    std::string command(scripting_core& target, const std::string& text) {
        script_commands words{target};
        return words.run(text);
    }
};

TEST_F(sharing_test, import_lists_first_and_adds_the_items_and_runs_the_scripts_only_when_confirmed) {
    write_file("scripts/fuel.lua", "local util = require('lib.util')\nqv.send('fuel ' .. util.name)\n");
    write_file("scripts/lib/util.lua", "return {name = 'ok'}\n");
    // This file does not end in .lua, so the export below counts only the two scripts.
    write_file("scripts/notes.txt", "not a script");
    start();
    // This clears whatever was sent before now, so the checks on port.sent see only what the
    // import's scripts send.
    port.sent.clear();
    ASSERT_EQ(command(core, "//alias {k} kill %1"), "Alias 'k' = kill %1");
    ASSERT_EQ(command(core, "//trigger {^a && ^b} {ab} within=2"), "Trigger 1 made.");
    const std::string file = dir + "/shared.qv";
    EXPECT_EQ(command(core, "//export " + file), "Exported to " + file + " with 2 script(s).");

    // A second core on the same port, with its own automation file and script folder under other/.
    // It stands for the character that receives the shared file.
    scripting_core other{port, nullptr};
    other.set_character(dir + "/other/automation.txt", dir + "/other/scripts");
    // Without "yes", the import only lists what the file holds. Script sizes are the byte lengths
    // of their texts: 63 for fuel.lua and 21 for lib/util.lua. The next three checks show that no
    // alias was added, no script was written and nothing was sent.
    const std::string listing = command(other, "//import " + file);
    EXPECT_EQ(listing, file + " holds 2 item(s) and 2 script(s):\n"
                              "  alias k = kill %1\n"
                              "  trigger {^a && ^b} {ab} within=2\n"
                              "  script fuel.lua (63 bytes)\n"
                              "  script lib/util.lua (21 bytes)\n"
                              "Nothing was added yet. To add them and run the scripts: //import {" +
                                  file + "} yes");
    EXPECT_TRUE(other.aliases.all().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/other/scripts/fuel.lua"));
    EXPECT_TRUE(port.sent.empty());

    // The confirmed form, with the path in braces, adds the items, writes both scripts and reloads
    // them. The reload reports one file run, and fuel.lua's require('lib.util') resolves against
    // the newly written folder, which gives "fuel ok".
    const std::string answer = command(other, "//import {" + file + "} yes");
    EXPECT_EQ(answer, "Imported 2 item(s) from " + file + ".\n2 script(s) written to " + dir +
                          "/other/scripts.\nScripts reloaded: 1 file(s) ran cleanly.");
    EXPECT_EQ(port.sent, strings{"fuel ok"});
    EXPECT_EQ(read_file("other/scripts/lib/util.lua"), "return {name = 'ok'}\n");
    // The trigger's within=2 option has to survive the round trip into the receiving character's
    // automation file.
    EXPECT_NE(read_file("other/automation.txt").find("within=2"), std::string::npos);
    // Listed again, the scripts are now the character's own.
    EXPECT_NE(command(other, "//import " + file).find("script fuel.lua (63 bytes, replaces yours)"),
              std::string::npos);
}

// A version 1 automation file, with tab-separated lines and no scripts, still imports. Its confirm
// hint leaves out "and run the scripts", and the result has no script lines.
TEST_F(sharing_test, an_older_export_file_still_imports_and_an_export_without_scripts_stays_one) {
    start();
    write_file("old.txt", "# quorvane automation 1\nalias\tk\tkill %1\ntrigger\t^hi\twave\t\ntimer\t30\trepeat\tscore\n");
    EXPECT_EQ(command(core, "//import " + dir + "/old.txt"),
              dir + "/old.txt holds 3 item(s) and 0 script(s):\n  alias k = kill %1\n  trigger {^hi} {wave}\n"
                    "  timer every 30 s: score\nNothing was added yet. To add them: //import {" +
                  dir + "/old.txt} yes");
    EXPECT_EQ(command(core, "//import " + dir + "/old.txt yes"), "Imported 3 item(s) from " + dir + "/old.txt.");
    // The imported alias is live: its %1 takes the first word after the alias.
    EXPECT_EQ(core.process_input("k rat").commands, strings{"kill rat"});
    EXPECT_EQ(command(core, "//export " + dir + "/again.txt"), "Exported to " + dir + "/again.txt.");
    // rfind(prefix, 0) == 0 checks that the file starts with the prefix. An export with no scripts
    // is written in the plain automation format, not as an export file.
    EXPECT_EQ(read_file("again.txt").rfind("# quorvane automation 2\n", 0), 0u);
}

TEST_F(sharing_test, an_import_never_writes_outside_the_script_folder) {
    start();
    write_file("evil.qv", "# quorvane export 1\n" + part("automation", "alias\tk\tkill\n") +
                              part("script", "qv.send('evil')", "../evil.lua") + "end\n");
    // Even with "yes" given, the refused file adds nothing at all. The valid alias in the same
    // file is missing afterwards, and no file appears one level above the script folder.
    const std::string answer = command(core, "//import " + dir + "/evil.qv yes");
    EXPECT_EQ(answer, "Could not import " + dir + "/evil.qv: line 5: script '../evil.lua': '..' would leave the "
                      "script folder. Nothing was added.");
    EXPECT_TRUE(core.aliases.all().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/evil.lua"));

    // A folder of the script folder that is a link to elsewhere is not followed.
    std::filesystem::create_directories(dir + "/elsewhere");
    // scripts/away is made a link to a folder outside. The name "away/x.lua" passes every naming
    // rule the reader checks, so only the write step can catch it.
    ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), (dir + "/scripts/away").c_str()), 0);
    // Unlike the refused file, this one imports. Only the script behind the link is skipped, with
    // a message, while fine.lua is written and run and sends "fine".
    write_file("linked.qv", "# quorvane export 1\n" + part("automation", "") +
                                part("script", "qv.send('away')", "away/x.lua") +
                                part("script", "qv.send('fine')", "fine.lua") + "end\n");
    port.sent.clear();
    const std::string linked = command(core, "//import " + dir + "/linked.qv yes");
    EXPECT_NE(linked.find("Script away/x.lua was not written: it would leave the script folder."),
              std::string::npos)
        << linked;
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere/x.lua"));
    EXPECT_EQ(port.sent, strings{"fine"});
}

}  // namespace
