/*
 * Checks that when standard error is redirected to a file, the program's own direct writes and the
 * framework's log lines land in it whole and in the order written. For each of the two shell
 * modes, truncating and appending, the test seeds the file with an earlier run's text, points file
 * descriptor 2 at it, writes, restores the original descriptor and reads the file back. Only the
 * appending mode may keep the earlier text, at the very start.
 */
#include "tools/qvtalk/stderr_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/log.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes straight to descriptor 2, with no stdio buffer between, and fails unless every byte went
// out.
void write_stderr(const std::string& text) {
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(STDERR_FILENO, text.data(), text.size()));
}

// Standard error sent to a file by the shell, as "2>file" (truncated) and "2>>file" (appending) do:
// qvtalk's own messages and the framework's log lines both end up in it, whole and in order.
TEST(StderrLog, OwnMessagesAndLogLinesShareTheFile) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qvtalk_stderr_" + std::to_string(getpid()))).string();
    for (int shell_flags : {O_TRUNC, O_APPEND}) {
        {
            std::ofstream earlier(path, std::ios::binary);
            earlier << "an earlier run\n";
        }
        // The saved duplicate lets the real standard error be restored once this mode is done.
        const int saved = dup(STDERR_FILENO);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | shell_flags, 0644);
        ASSERT_GE(file, 0);
        dup2(file, STDERR_FILENO);
        // Descriptor 2 now refers to the file, so this copy can be closed.
        close(file);

        write_stderr("qvtalk: first message\n");
        log_to_standard_error();
        velk_log_sink().write("framework line\n");
        write_stderr("qvtalk: last message\n");

        // Resets the log sink so later tests do not start with it writing to standard error.
        velk_log_sink().reset_for_tests();
        dup2(saved, STDERR_FILENO);
        close(saved);

        const std::string text = read_all(path);
        const size_t first = text.find("qvtalk: first message\n");
        const size_t framework = text.find("framework line\n");
        const size_t last = text.find("qvtalk: last message\n");
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_NE(framework, std::string::npos) << text;
        EXPECT_NE(last, std::string::npos) << text;
        EXPECT_LT(first, framework);
        EXPECT_LT(framework, last);
        EXPECT_EQ(shell_flags == O_APPEND, text.rfind("an earlier run\n", 0) == 0) << text;
    }
    std::remove(path.c_str());
}

}  // namespace
