/*
 * Checks how parse_command_line fills the global launcher_version buffer from -l, -L and -n, cuts
 * overlong values with a log message, and logs each argument at log level two.
 */
#include "app/launcher_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {
void run(std::vector<const char*> args) {
    // The buffer is global and keeps its value between calls, so each run empties it first;
    // otherwise a case expecting an empty string would see what the previous case left there.
    launcher_version[0] = '\0';
    parse_command_line(static_cast<int>(args.size()), args.data());
}
}  // namespace

TEST(launcher_version, command_line_cases) {
    struct case_t {
        std::vector<const char*> args;
        std::string expected;
    } cases[] = {
        {{"quorvane"}, ""},
        {{"quorvane", "-l", "2.5"}, "2.5"},
        {{"quorvane", "-L", "3.0"}, "3.0"},
        {{"quorvane", "-l"}, ""},
        {{"quorvane", "-n"}, "(old style launcher)"},
        {{"quorvane", "-n", "-l", "4.1"}, "4.1"},
        {{"quorvane", "-l", "-l", "5"}, "5"},
        {{"quorvane", "--server", "x"}, ""},
    };
    for (const auto& c : cases) {
        run(c.args);
        EXPECT_EQ(std::string(launcher_version), c.expected) << c.args.size();
    }
}

TEST(launcher_version, long_version_is_cut_and_reported) {
    std::string long_text(300, 'v');
    log_capture capture;
    run({"quorvane", "-l", long_text.c_str()});
    EXPECT_EQ(std::string(launcher_version), std::string(256, 'v'));
    EXPECT_FALSE(capture.text().empty());
}

TEST(launcher_version, arguments_are_logged_at_level_two) {
    // log_level is global, so it is put back once the capture's scope has closed, and later tests
    // log at their usual level.
    int saved = log_level;
    log_level = 2;
    {
        log_capture capture;
        run({"quorvane", "-x"});
        EXPECT_TRUE(capture.contains("DEBUG - Command line executable name:  quorvane\n"));
        EXPECT_TRUE(capture.contains("DEBUG - Unknown command line arg:      -x\n"));
    }
    log_level = saved;
}
