// The received game text's line stage: each line cut once and handed in order to the triggers, the
// display and speech, which hears what the triggers let through as the display shows it; one
// unfinished line, shown at the end of its block and spoken once it has waited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/received_line_stage.h"
#include "fake_ports.h"
#include "speech/speech_policy.h"
#include "tests/speech/fake_speech.h"

namespace {

using lines = std::vector<std::string>;

// Gags lines holding "secret", shows lines holding "Vega" with "<Vega>" in its place.
struct fake_triggers : received_line_triggers {
    bool active = true;
    lines seen;
    std::string passed;  // what reached completion without triggers
    bool triggers_active() const override { return active; }
    bool line_through_triggers(std::string_view line, bool unshown, std::string* coloured) override {
        seen.emplace_back(line);
        if (line.find("secret") != std::string_view::npos)
            return false;
        if (size_t at = line.find("Vega"); unshown && at != std::string_view::npos)
            *coloured = std::string(line.substr(0, at)) + "<Vega>" + std::string(line.substr(at + 4));
        return true;
    }
    void lines_passed(std::string_view start, std::string_view text) override {
        passed.append(start);
        passed.append(text);
    }
    lines prompts;
    void prompt_through_triggers(std::string_view prompt) override { prompts.emplace_back(prompt); }
};

struct stage_fixture : ::testing::Test {
    fake_display display;
    fake_triggers triggers;
    recording_output output;
    speech_policy speech{output};
    received_line_stage stage{display};

    stage_fixture() {
        stage.set_triggers(&triggers);
        stage.set_speech(&speech);
        speech_settings on;
        on.enabled = true;
        speech.set_settings(on);
        output.calls.clear();
    }
    void block(const std::string& text) {
        stage.received(text.data(), text.size());
        stage.end_of_block();
    }
};

TEST_F(stage_fixture, what_the_triggers_let_through_is_shown_and_spoken_as_shown) {
    for (bool with_triggers : {true, false}) {
        SCOPED_TRACE(with_triggers ? "triggers" : "no trigger");
        triggers.active = with_triggers;
        display.game_text.clear();
        output.calls.clear();
        // A line split across two blocks still reaches the triggers and speech whole.
        block("Docking comp");
        block("lete at Vega.\r\nthe secret plans\r\nvisible\r\n");
        if (with_triggers) {
            EXPECT_EQ(display.game_text, "Docking complete at Vega.\r\nvisible\r\n") << "shown before its end";
            EXPECT_EQ(output.said(), (lines{"Docking complete at Vega.", "visible"}));
        } else {
            EXPECT_EQ(display.game_text, "Docking complete at Vega.\r\nthe secret plans\r\nvisible\r\n");
            EXPECT_EQ(output.said(), (lines{"Docking complete at Vega.", "the secret plans", "visible"}));
        }
        display.game_text.clear();
        output.calls.clear();
        block("Vega ahead\r\n");
        const std::string shown = with_triggers ? "<Vega> ahead" : "Vega ahead";
        EXPECT_EQ(display.game_text, shown + "\r\n");
        EXPECT_EQ(output.said(), lines{shown}) << "spoken as shown";
    }
    EXPECT_EQ(triggers.seen, (lines{"Docking complete at Vega.", "the secret plans", "visible", "Vega ahead"}));
    EXPECT_EQ(triggers.passed, "Docking complete at Vega.\r\nthe secret plans\r\nvisible\r\nVega ahead\r\n");
}

// A prompt shows at the end of its block and is spoken once it has waited a few ticks unfinished;
// the rest of its line, when it comes, is spoken alone.
TEST_F(stage_fixture, an_unfinished_line_shows_at_once_and_is_spoken_after_it_waited) {
    for (bool with_triggers : {true, false}) {
        SCOPED_TRACE(with_triggers ? "triggers" : "no trigger");
        triggers.active = with_triggers;
        display.game_text.clear();
        output.calls.clear();
        block("first\r\nHP 100> ");
        EXPECT_EQ(display.game_text, "first\r\nHP 100> ");
        EXPECT_EQ(output.said(), lines{"first"});
        for (int i = 1; i < received_line_stage::ticks_before_speaking; ++i) stage.tick();
        EXPECT_EQ(output.said(), lines{"first"}) << "not yet";
        stage.tick();
        EXPECT_EQ(output.said(), (lines{"first", "HP 100>"}));
        for (int i = 0; i < 2 * received_line_stage::ticks_before_speaking; ++i) stage.tick();
        EXPECT_EQ(output.said(), (lines{"first", "HP 100>"})) << "once only";
        block("dock\r\n");
        EXPECT_EQ(display.game_text, "first\r\nHP 100> dock\r\n");
        EXPECT_EQ(output.said(), (lines{"first", "HP 100>", "dock"}));
    }
}

// A large block's lines go through the triggers over several passes, none longer than the pass's
// time; what arrives meanwhile waits behind them, and everything shows and is spoken in order.
TEST_F(stage_fixture, a_large_block_is_spread_over_passes_in_order) {
    int told = 0;
    stage.set_backlog_listener([&] { ++told; });
    stage.set_pass_time(std::chrono::nanoseconds(0));
    std::string large, shown;
    lines all;
    for (int i = 0; i < 5 * received_line_stage::lines_between_looks; ++i) {
        all.push_back("line " + std::to_string(i));
        large += all.back() + "\r\n";
    }
    block(large + "HP 100> ");
    EXPECT_TRUE(stage.has_backlog());
    EXPECT_EQ(told, 1);
    EXPECT_LT(triggers.seen.size(), all.size()) << "one pass took the whole block";
    EXPECT_EQ(large.compare(0, display.game_text.size(), display.game_text), 0) << "shown in order";
    block("dock\r\nVega\r\n");
    for (int pass = 0; stage.has_backlog() && pass < 10000; ++pass) stage.continue_backlog();
    EXPECT_FALSE(stage.has_backlog());
    EXPECT_EQ(told, 1);
    all.push_back("HP 100> dock");
    all.push_back("Vega");
    EXPECT_EQ(triggers.seen, all);
    EXPECT_EQ(display.game_text, large + "HP 100> dock\r\n<Vega>\r\n");
    ASSERT_FALSE(output.said().empty());
    EXPECT_EQ(output.said().back(), "<Vega>") << "spoken as shown, last";

    // A connection's end still shows what was received before it.
    triggers.seen.clear();
    block(large);
    EXPECT_TRUE(stage.has_backlog());
    stage.reset();
    EXPECT_FALSE(stage.has_backlog());
    EXPECT_EQ(triggers.seen.size(), 5u * received_line_stage::lines_between_looks);
}

TEST_F(stage_fixture, a_line_split_between_blocks_is_not_spoken_in_halves) {
    block("Docking comp");
    stage.tick();
    block("lete.\r\n");
    stage.tick();
    EXPECT_EQ(output.said(), lines{"Docking complete."});
    EXPECT_FALSE(stage.holds_unfinished_line());
}

TEST_F(stage_fixture, a_new_connection_forgets_the_unfinished_line) {
    block("Password: ");
    stage.reset();
    for (int i = 0; i < received_line_stage::ticks_before_speaking; ++i) stage.tick();
    block("Welcome\r\n");
    EXPECT_EQ(output.said(), lines{"Welcome"});
    EXPECT_EQ(triggers.seen, lines{"Welcome"});
}

TEST_F(stage_fixture, with_speech_off_nothing_is_spoken_and_the_lines_still_show) {
    speech_settings off;
    speech.set_settings(off);
    output.calls.clear();
    for (bool with_triggers : {true, false}) {
        triggers.active = with_triggers;
        block("one\r\ntwo\r\n");
    }
    EXPECT_EQ(display.game_text, "one\r\ntwo\r\none\r\ntwo\r\n");
    EXPECT_TRUE(output.calls.empty());
}

// A line that never ends is ended once it is as long as the triggers take, with or without them.
TEST_F(stage_fixture, a_line_that_never_ends_is_ended_at_the_triggers_limit) {
    for (bool with_triggers : {true, false}) {
        SCOPED_TRACE(with_triggers ? "triggers" : "no trigger");
        triggers.active = with_triggers;
        triggers.seen.clear();
        display.game_text.clear();
        output.calls.clear();
        const std::string piece(10000, 'x');
        for (int i = 0; i < 7; ++i) stage.received(piece.data(), piece.size());
        EXPECT_EQ(display.game_text.size(), 70000u) << "all of it, at the piece that ended it";
        EXPECT_EQ(output.said().size(), 1u);
        EXPECT_EQ(triggers.seen.size(), with_triggers ? 1u : 0u);
        stage.reset();
    }
}

TEST_F(stage_fixture, an_unfinished_line_is_a_prompt_to_the_triggers_once_after_a_quiet_time_or_a_mark) {
    block("Welcome.\r\nHP 40> ");
    for (int tick = 1; tick < received_line_stage::ticks_before_speaking; ++tick) stage.tick();
    EXPECT_TRUE(triggers.prompts.empty());  // not quiet long enough yet
    stage.tick();
    for (int tick = 0; tick < 3 * received_line_stage::ticks_before_speaking; ++tick) stage.tick();
    EXPECT_EQ(triggers.prompts, lines{"HP 40> "});  // once, however long it stays
    block("look\r\n");
    EXPECT_EQ(triggers.seen.back(), "HP 40> look");  // the finished line goes to the line triggers

    // A prompt the game marks is a prompt at once.
    block("Password:\r");
    stage.prompt_mark();
    EXPECT_EQ(triggers.prompts, (lines{"HP 40> ", "Password:"}));
    for (int tick = 0; tick < 2 * received_line_stage::ticks_before_speaking; ++tick) stage.tick();
    EXPECT_EQ(triggers.prompts.size(), 2u);

    // Without triggers too (a script may listen for prompts), by the fast way's held line.
    triggers.active = false;
    block("\nquiet> ");
    for (int tick = 0; tick < 2 * received_line_stage::ticks_before_speaking; ++tick) stage.tick();
    EXPECT_EQ(triggers.prompts, (lines{"HP 40> ", "Password:", "quiet> "}));
}

}  // namespace
