/*
 * Runs real commands through the system's shell to check that exit statuses come back unchanged,
 * that a program which cannot start gives -1, and that the running test binary can name itself.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A command line that ends with the given status, through the system's own shell.
std::vector<std::string> exiting_with(int status) {
#ifdef _WIN32
    return {"cmd", "/c", "exit " + std::to_string(status)};
#else
    return {"sh", "-c", "exit " + std::to_string(status)};
#endif
}

}  // namespace

TEST(platform_process, a_program_is_looked_up_on_the_path_and_its_status_returned) {
    // Three distinct statuses, so a result reporting only zero or non-zero would fail.
    for (int status : {0, 3, 42}) EXPECT_EQ(platform_run_program(exiting_with(status), 60000), status);
}

TEST(platform_process, a_program_that_cannot_start_gives_minus_one) {
    EXPECT_EQ(platform_run_program({"qv-no-such-program-anywhere"}, 60000), -1);
    // An empty argument list gives the same -1 as a program that cannot start.
    EXPECT_EQ(platform_run_program({}, 60000), -1);
}

TEST(platform_process, the_executable_path_and_arguments_name_this_program) {
    std::string path;
    ASSERT_TRUE(platform_executable_path(&path));
    // Checked by substring, because the full path and its form differ between platforms.
    EXPECT_NE(path.find("test_platform"), std::string::npos) << path;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    std::vector<std::string> arguments = platform_arguments(1, argv);
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_NE(arguments[0].find("test_platform"), std::string::npos) << arguments[0];
}
