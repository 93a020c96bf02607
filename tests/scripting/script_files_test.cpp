// What the scripting core reads from disk (the script folder at log-in, require, //import and the
// character's automation file) is only ever a regular file of at most 4 MiB inside its folder: a FIFO,
// a device, a link leaving the folder or a huge file is refused with one line naming it, and nothing
// waits.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/scripting/scripting_test_support.h"

namespace {

class script_files_test : public scripting_fixture {
  protected:
    void make_fifo(const std::string& relative) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + relative).parent_path());
        ASSERT_EQ(mkfifo((dir + "/" + relative).c_str(), 0600), 0);
    }
    void make_link(const std::string& target, const std::string& relative) {
        ASSERT_EQ(symlink(target.c_str(), (dir + "/" + relative).c_str()), 0);
    }
};

TEST_F(script_files_test, the_script_folder_runs_only_its_own_regular_files) {
    write_file("secret.lua", "qv.send('secret')\n");
    write_file("outside/module.lua", "qv.send('outside')\nreturn true\n");
    write_file("scripts/a_good.lua", "qv.send('good')\n");
    make_fifo("scripts/pipe.lua");
    make_link(dir + "/secret.lua", "scripts/link.lua");
    make_link(dir + "/outside", "scripts/away");
    write_file("scripts/huge.lua", "-- " + std::string((4u << 20) + 1, 'x') + "\nqv.send('huge')\n");
    start();  // must not wait for a writer on the FIFO
    EXPECT_EQ(port.sent, std::vector<std::string>{"good"});
    EXPECT_TRUE(port.echoed_containing("pipe.lua was not run: it is not a regular file"));
    EXPECT_TRUE(port.echoed_containing("link.lua was not run: it is a symbolic link"));
    EXPECT_TRUE(port.echoed_containing("huge.lua was not run: it is larger than 4 MiB"));

    port.echoed.clear();
    struct require_case {
        const char* module;
        const char* reason;
    } cases[] = {
        {"pipe", "is not a regular file"}, {"link", "is a symbolic link"},  {"away.module", "is outside"},
        {"huge", "is larger than 4 MiB"},  {"missing", "cannot be opened"},
    };
    for (const auto& c : cases) {
        port.echoed.clear();
        EXPECT_FALSE(core.run_lua(std::string("require('") + c.module + "')")) << c.module;
        ASSERT_EQ(port.echoed.size(), 1u) << c.module;
        EXPECT_NE(port.echoed[0].find(c.reason), std::string::npos) << port.echoed[0];
    }
    EXPECT_EQ(port.sent, std::vector<std::string>{"good"});
}

TEST_F(script_files_test, import_and_the_automation_file_refuse_what_is_not_a_regular_file) {
    make_fifo("pipe.txt");
    write_file("huge.txt", std::string((4u << 20) + 1, '#'));
    start();
    struct import_case {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir + "/pipe.txt", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {dir + "/huge.txt", "is larger than 4 MiB"},
        {dir, "is not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string answer = core.import_from(c.path);
        EXPECT_EQ(answer, "Could not import " + c.path + ": it " + c.reason + ".");
    }

    make_fifo("fifo_character/automation.txt");
    port.echoed.clear();
    core.set_character(dir + "/fifo_character/automation.txt", dir + "/scripts");
    EXPECT_TRUE(port.echoed_containing("automation.txt was not read: it is not a regular file"));
}

}  // namespace
