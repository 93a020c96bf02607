// Save Logfile: the format follows the typed name; the filter only fills in what the name lacks.
#include "app/logfile_choice.h"

#include <gtest/gtest.h>

TEST(logfile_choice, the_name_decides_and_the_filter_fills_in) {
    struct {
        const char* typed;
        int filter;  // 0 HTML, 1 plain text
        const char* path;
        bool plain;
    } cases[] = {
        {"/tmp/game.txt", 0, "/tmp/game.txt", true},
        {"/tmp/game.TXT", 0, "/tmp/game.TXT", true},
        {"/tmp/game.html", 1, "/tmp/game.html", false},
        {"/tmp/game.htm", 1, "/tmp/game.htm", false},
        {"/tmp/game.Html", 1, "/tmp/game.Html", false},
        {"/tmp/game", 0, "/tmp/game.html", false},
        {"/tmp/game", 1, "/tmp/game.txt", true},
        {"/tmp/game.", 1, "/tmp/game.txt", true},
        {"/tmp/.hidden", 1, "/tmp/.hidden.txt", true},
        {"/tmp/v1.2/game", 0, "/tmp/v1.2/game.html", false},
        {"/tmp/game.log", 0, "/tmp/game.log", false},
        {"/tmp/game.log", 1, "/tmp/game.log", true},
    };
    for (const auto& c : cases) {
        logfile_choice choice = choose_logfile_format(c.typed, c.filter);
        EXPECT_EQ(choice.path, c.path) << c.typed << " filter " << c.filter;
        EXPECT_EQ(choice.plain, c.plain) << c.typed << " filter " << c.filter;
    }
}
