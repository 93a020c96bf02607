// Save Logfile: the format follows the typed name; the filter only fills in what the name lacks.
#include "app/logfile_choice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A .txt, .html or .htm extension in any letter case decides the format whatever the filter says.
// A name without one gets the filter's extension added, including a trailing dot, a leading-dot
// hidden name or a dot only in a directory. Any other extension, such as .log, is kept and the
// filter picks the format.
TEST(logfile_choice, the_name_decides_and_the_filter_fills_in) {
    struct {
        const char* typed;
        int filter;  // 0 HTML, 1 plain text
        const char* path;
        bool plain;
    } cases[] = {
        {"/tmp/game.txt", 0, "/tmp/game.txt", true},    {"/tmp/game.TXT", 0, "/tmp/game.TXT", true},
        {"/tmp/game.html", 1, "/tmp/game.html", false}, {"/tmp/game.htm", 1, "/tmp/game.htm", false},
        {"/tmp/game.Html", 1, "/tmp/game.Html", false}, {"/tmp/game", 0, "/tmp/game.html", false},
        {"/tmp/game", 1, "/tmp/game.txt", true},        {"/tmp/game.", 1, "/tmp/game.txt", true},
        {"/tmp/.hidden", 1, "/tmp/.hidden.txt", true},  {"/tmp/v1.2/game", 0, "/tmp/v1.2/game.html", false},
        {"/tmp/game.log", 0, "/tmp/game.log", false},   {"/tmp/game.log", 1, "/tmp/game.log", true},
    };
    for (const auto& c : cases) {
        logfile_choice choice = choose_logfile_format(c.typed, c.filter);
        EXPECT_EQ(choice.path, c.path) << c.typed << " filter " << c.filter;
        EXPECT_EQ(choice.plain, c.plain) << c.typed << " filter " << c.filter;
    }
}

TEST(logfile_choice, a_failed_write_is_reported_not_called_saved) {
    char dir_template[] = "/tmp/qv_logfile_XXXXXX";
    // mkdtemp fills in the XXXXXX in place and returns null on failure, so the assertion stops the
    // test before any path is built on it.
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    EXPECT_EQ(write_logfile({dir + "/game.txt", true}, "text\n"),
              "\n\nPlain text log saved to file '" + dir + "/game.txt'.\n\n");
    EXPECT_EQ(write_logfile({dir + "/game.html", false}, "<html>"),
              "\n\nHTML log saved to file '" + dir + "/game.html'.\n\n");
    // The subdirectory does not exist, so the open fails and the open error, not the write error,
    // is expected.
    EXPECT_EQ(write_logfile({dir + "/missing/game.txt", true}, "x"),
              "\n\nError - unable to open file '" + dir + "/missing/game.txt'.\nLogfile was not saved!\n\n");
    // A full disk: the file opens, the write fails.
    if (FILE* full = std::fopen("/dev/full", "wb")) {
        // The probe only checks that /dev/full can be opened; writes to it fail for lack of space,
        // so write_logfile must report the failed write instead of calling the log saved.
        std::fclose(full);
        EXPECT_EQ(write_logfile({"/dev/full", true}, std::string(100000, 'x')),
                  "\n\nError - unable to write file '/dev/full'.\nLogfile was not saved!\n\n");
    }
    std::remove((dir + "/game.txt").c_str());
    std::remove((dir + "/game.html").c_str());
    std::remove(dir.c_str());
}
