/*
 * Tests the script runner against a clock the test moves by hand: next() hands out the next script
 * line only once the answer to the previous one has gone quiet, heard() marks that output arrived,
 * and finished() reports when nothing remains. Comment lines are consumed without being sent,
 * while "#sleep" and "#wait" directives hold the script open until their time passes or the
 * awaited text shows up in next()'s second argument. A wait gives up after 20 seconds.
 */
#include "tools/qvtalk/script_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct scripted_clock {
    uint64_t ms = 1000;
    script_runner runner(std::vector<std::string> lines) {
        // The runner reads the time through this lambda, so the clock must outlive the runner, as
        // it does in each test.
        return script_runner(std::move(lines), [this] { return ms; });
    }
};

TEST(ScriptRunner, LinesWaitForTheAnswerToGoQuiet) {
    scripted_clock clock;
    script_runner runner = clock.runner({"look", "# a comment", "score"});
    std::string line;
    ASSERT_TRUE(runner.next(&line, ""));
    EXPECT_EQ(line, "look");
    clock.ms += 100;
    runner.heard();
    clock.ms += 200;
    // Output was heard 200 ms ago, which still counts as answering.
    EXPECT_FALSE(runner.next(&line, "")) << "still answering";
    clock.ms += 101;
    // 301 ms without output is quiet; this call consumes the comment and sends nothing.
    EXPECT_FALSE(runner.next(&line, "")) << "the comment is skipped";
    ASSERT_TRUE(runner.next(&line, ""));
    EXPECT_EQ(line, "score");
    EXPECT_TRUE(runner.finished());
}

// A script ending in a pause or a wait is not finished (qvtalk would leave two seconds later) until
// that pause or wait is over.
TEST(ScriptRunner, ALastSleepOrWaitIsKept) {
    {
        scripted_clock clock;
        script_runner runner = clock.runner({"#sleep 3"});
        std::string line;
        EXPECT_FALSE(runner.next(&line, ""));
        EXPECT_FALSE(runner.finished());
        clock.ms += 2999;
        EXPECT_FALSE(runner.next(&line, ""));
        EXPECT_FALSE(runner.finished());
        // The sleep ends exactly 3000 ms after it started.
        clock.ms += 1;
        EXPECT_TRUE(runner.finished());
    }
    {
        scripted_clock clock;
        script_runner runner = clock.runner({"#wait Docked"});
        std::string line;
        EXPECT_FALSE(runner.next(&line, ""));
        EXPECT_FALSE(runner.finished());
        clock.ms += 1000;
        EXPECT_FALSE(runner.next(&line, "Undocking..."));
        EXPECT_FALSE(runner.finished());
        // The awaited word is matched inside a longer line of output.
        EXPECT_FALSE(runner.next(&line, "Docked at the starport."));
        EXPECT_TRUE(runner.finished());
    }
    {
        scripted_clock clock;
        script_runner runner = clock.runner({"#wait never heard"});
        std::string line;
        runner.next(&line, "");
        clock.ms += 20000;
        runner.next(&line, "");
        EXPECT_TRUE(runner.finished()) << "a wait gives up after 20 seconds";
    }
}

}  // namespace
