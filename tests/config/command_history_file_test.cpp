/*
 * Checks the command history reader and writer. parse_command_history turns file text into a list
 * of commands, oldest first, and gives a non-empty problem string when the text is not a history.
 * load_command_history and save_command_history carry a list through a file on disk and back. The
 * first test drives one table of texts through the parser, the second shows the cap on kept
 * commands, and the third round-trips a file inside a temporary folder that it removes at the end.
 */
#include "config/command_history_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace {

// One parser input: the text, the commands expected back in order, and whether the text must be
// refused with a problem.
struct read_case {
    const char* name;
    std::string text;
    std::vector<std::string> commands;
    bool refused;
};

TEST(command_history_file, the_reader_takes_what_it_can_and_refuses_what_is_not_a_history) {
    const std::string header = "# quorvane history 1\n";
    // Every accepted text starts with the version-1 header line. The Windows row cuts the header's
    // own newline and ends it with CR LF, so the header check must accept a carriage return. The
    // 20000-character row must drop only that line and keep the one after it.
    const std::vector<read_case> cases = {
        {"plain lines, oldest first", header + "look\nkill bob\n", {"look", "kill bob"}, false},
        {"escapes", header + "say a\\\\b\nsay one\\ntwo\nx\\r\n", {"say a\\b", "say one\ntwo", "x\r"}, false},
        {"line ends of Windows and no last line end",
         header.substr(0, header.size() - 1) + "\r\nlook\r\nscan",
         {"look", "scan"},
         false},
        {"empty lines skipped", header + "\n\nlook\n\n", {"look"}, false},
        {"a lone backslash at the end kept", header + "say \\\n", {"say \\"}, false},
        {"too long a command skipped", header + std::string(20000, 'x') + "\nlook\n", {"look"}, false},
        {"no header", "look\nscan\n", {}, true},
        {"empty file", "", {}, true},
        {"a newer format", "# quorvane history 2\nlook\n", {}, true},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cap of 1000 is far above every row's count, so these rows test only content and
        // refusal, never trimming.
        const command_history_contents read = parse_command_history(c.text, 1000);
        EXPECT_EQ(read.oldest_first, c.commands);
        // Refusal shows only as a non-empty problem; streaming the problem text explains a failed
        // expectation.
        EXPECT_EQ(!read.problem.empty(), c.refused) << read.problem;
    }
}

TEST(command_history_file, only_the_newest_are_kept) {
    std::string text = "# quorvane history 1\n";
    // Writes 1500 commands, c0 to c1499, against a cap of 1000. The oldest 500 are dropped, so the
    // kept list runs from c500 to c1499.
    for (int i = 0; i < 1500; ++i) text += "c" + std::to_string(i) + "\n";
    const command_history_contents read = parse_command_history(text, 1000);
    ASSERT_EQ(read.oldest_first.size(), 1000u);
    EXPECT_EQ(read.oldest_first.front(), "c500");
    EXPECT_EQ(read.oldest_first.back(), "c1499");
}

TEST(command_history_file, saved_history_loads_back_unchanged_and_a_missing_file_is_empty) {
    const std::string folder = make_temporary_folder("qv_history");
    ASSERT_FALSE(folder.empty());
    // The char_configs folder does not exist yet, so the save below must create it, and the load
    // before it finds no file at all.
    const std::string path = folder + "/char_configs/Ann.history";
    const command_history_contents missing = load_command_history(path, 1000);
    EXPECT_TRUE(missing.oldest_first.empty());
    // A missing file reads as an empty history with no problem, unlike a file that exists but
    // lacks the header.
    EXPECT_TRUE(missing.problem.empty());

    // These commands hold a line break, a backslash and non-ASCII bytes, each of which must
    // survive escaping on save and unescaping on load.
    const std::vector<std::string> commands = {"look", "say two\nlines", "path c:\\x", "\xC3\xA9t\xC3\xA9"};
    std::string why;
    ASSERT_TRUE(save_command_history(path, commands, &why)) << why;
    const command_history_contents loaded = load_command_history(path, 1000);
    EXPECT_EQ(loaded.oldest_first, commands);
    EXPECT_TRUE(loaded.problem.empty());

    // A file that is not a history is left alone and named, not read as commands.
    std::ofstream(folder + "/other.history") << "password\n";
    EXPECT_FALSE(load_command_history(folder + "/other.history", 1000).problem.empty());
    remove_temporary_folder(folder);
}

}  // namespace
