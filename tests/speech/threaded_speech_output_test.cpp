/*
 * Checks the bounded priority queue behind speech output, then threaded_speech_output itself,
 * driven by a scripted engine. The queue puts urgent lines before important ones and important
 * before normal. Over its limit it drops the oldest normal lines and puts one "Skipped N" line in
 * their place. The fixture hands the output a scripted_engine that shares one script object with
 * the test. The test reads from it what was spoken, connected or cancelled, and steers the engine
 * through hold, release, end_line and the *_ok flags, mostly under script->mutex. The worker
 * thread talks to the engine while calls from the test return, so results are awaited with
 * eventually.
 */
#include "speech/threaded_speech_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "speech/speech_request_queue.h"
#include "tests/speech/fake_speech.h"

namespace {

using lines = std::vector<std::string>;

// Pops until the queue is empty, so the texts come out in the order the output would speak them.
lines drain(speech_request_queue& queue) {
    lines out;
    speech_request request;
    while (queue.pop(&request)) out.push_back(request.text);
    return out;
}

TEST(speech_request_queue, a_backlog_over_the_limit_drops_the_oldest_and_says_how_many) {
    struct cap_case {
        const char* name;
        size_t limit;
        int pushed;
        lines expected;
    };
    const cap_case cases[] = {
        {"within the limit", 3, 3, {"line 1", "line 2", "line 3"}},
        {"one over", 3, 4, {"Skipped 1 line.", "line 2", "line 3", "line 4"}},
        {"a burst", 2, 10, {"Skipped 8 lines.", "line 9", "line 10"}},
    };
    for (const cap_case& c : cases) {
        SCOPED_TRACE(c.name);
        speech_request_queue queue(c.limit);
        for (int i = 1; i <= c.pushed; ++i) queue.push("line " + std::to_string(i), speech_priority::normal);
        EXPECT_EQ(drain(queue), c.expected);
    }
}

TEST(speech_request_queue, important_lines_go_first_and_are_never_dropped) {
    // Worked with a limit of 1: pushing b drops a and pushing c drops b, so two lines are skipped.
    // Important lines never count toward the limit and come out first, and the skip line comes
    // just before the one normal line left.
    speech_request_queue queue(1);
    queue.push("a", speech_priority::normal);
    queue.push("alert 1", speech_priority::important);
    queue.push("b", speech_priority::normal);
    queue.push("alert 2", speech_priority::important);
    queue.push("c", speech_priority::normal);
    EXPECT_EQ(drain(queue), (lines{"alert 1", "alert 2", "Skipped 2 lines.", "c"}));
}

TEST(speech_request_queue, urgent_lines_go_before_all_and_outlive_a_cancel) {
    speech_request_queue queue(1);
    queue.push("a", speech_priority::normal);
    queue.push("answer", speech_priority::important);
    queue.push("fuel low", speech_priority::urgent);
    queue.push("b", speech_priority::normal);
    queue.push("arrived", speech_priority::urgent);
    // Here pushing b drops a, one skip, and both urgent lines come out ahead of the important one.
    EXPECT_EQ(drain(queue), (lines{"fuel low", "arrived", "answer", "Skipped 1 line.", "b"}));

    queue.push("a", speech_priority::normal);
    queue.push("answer", speech_priority::important);
    queue.push("fuel low", speech_priority::urgent);
    // Only the urgent line survives; "a" and "answer" go, and nothing was skipped, so no skip line
    // appears.
    queue.clear_all_but_urgent();
    queue.push("after", speech_priority::normal);
    EXPECT_EQ(drain(queue), (lines{"fuel low", "after"}));
}

TEST(speech_request_queue, clear_forgets_the_skipped_count_too) {
    speech_request_queue queue(1);
    for (int i = 0; i < 5; ++i) queue.push("x", speech_priority::normal);
    // Five pushes with a limit of 1 leave four counted as skipped. clear drops that count as well,
    // so no skip line comes before "after".
    queue.clear();
    queue.push("after", speech_priority::normal);
    EXPECT_EQ(drain(queue), lines{"after"});
}

// Only the answer timeout changes; all other timings keep their defaults.
threaded_speech_output::timing answering_within(std::chrono::milliseconds limit) {
    threaded_speech_output::timing timing;
    timing.answer_timeout = limit;
    return timing;
}

struct output_fixture : ::testing::Test {
    // The script is shared with the engine, so the test can keep reading and steering it after the
    // engine's ownership moves into the output.
    std::shared_ptr<scripted_engine::script> script = std::make_shared<scripted_engine::script>();
    std::mutex reports_mutex;
    lines reports;
    std::unique_ptr<threaded_speech_output> output;

    // The report function runs on the output's worker, hence the lock around the shared list.
    void make(threaded_speech_output::timing limits = {}) {
        output = std::make_unique<threaded_speech_output>(
            std::make_unique<scripted_engine>(script),
            [this](const std::string& line) {
                std::lock_guard<std::mutex> guard(reports_mutex);
                reports.push_back(line);
            },
            limits);
    }
    size_t report_count() {
        std::lock_guard<std::mutex> guard(reports_mutex);
        return reports.size();
    }
    lines spoken() {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->spoken;
    }
    // Releasing the script first lets any engine call held by hold return, so resetting the output
    // need not wait on it.
    void TearDown() override {
        script->release();
        output.reset();
    }
};

TEST_F(output_fixture, speaks_lines_in_order_one_after_the_other) {
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        // With finish_lines off, the engine never signals the end of a line by itself; end_line()
        // does that.
        script->finish_lines = false;
    }
    make();
    output->start();
    output->say("one", speech_priority::normal);
    output->say("two", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    // The second waits for the end of the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(spoken(), lines{"one"});
    script->end_line();
    ASSERT_TRUE(eventually([&] { return spoken().size() == 2; }));
    EXPECT_EQ(spoken(), (lines{"one", "two"}));
    EXPECT_EQ(report_count(), 0u);
}

TEST_F(output_fixture, an_urgent_line_cuts_into_the_line_being_spoken) {
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        script->finish_lines = false;
    }
    make();
    output->start();
    output->say("a long description", speech_priority::normal);
    output->say("the next line", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    // The urgent line cancels the engine once and is spoken at once. The line that was waiting,
    // "the next line", follows after end_line.
    output->say("Fuel low: 4", speech_priority::urgent);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 2; }));
    EXPECT_EQ(spoken(), (lines{"a long description", "Fuel low: 4"}));
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        EXPECT_EQ(script->cancels, 1);
    }
    script->end_line();
    ASSERT_TRUE(eventually([&] { return spoken().size() == 3; }));
    EXPECT_EQ(spoken().back(), "the next line");
}

// A flood arriving in packets, with an engine quick enough to take lines between them: one skip
// line once the flood is over, then the newest lines.
TEST_F(output_fixture, a_flood_in_many_packets_ends_in_one_skip_line) {
    make();
    output->start();
    output->say("before", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    int line = 0;
    // 50 packets of 200 lines make 10000 flood lines, "flood 0" to "flood 9999".
    for (int packet = 0; packet < 50; ++packet) {
        // A packet is handed over whole, as the user-interface thread does, before the worker
        // reaches the engine again; on a loaded machine the worker could otherwise drain it.
        {
            std::lock_guard<std::mutex> guard(script->mutex);
            script->hold = true;
        }
        for (int i = 0; i < 200; ++i) output->say("flood " + std::to_string(line++), speech_priority::normal);
        script->release();
        // The 2 ms gap lets the worker take lines between packets.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(eventually([&] { return !spoken().empty() && spoken().back() == "flood 9999"; }));
    lines said = spoken();
    size_t skips = size_t(std::count_if(said.begin(), said.end(),
                                        [](const std::string& s) { return s.rfind("Skipped ", 0) == 0; }));
    // Drops happen in many packets, yet only one skip line may be spoken.
    EXPECT_EQ(skips, 1u);
    EXPECT_LE(said.size(), 2u + 1u + 20u) << "before, maybe one flood line, the skip line, the newest 20";
    // Every flood line is either spoken or counted as skipped. said, minus "before" and the skip
    // line, holds the flood lines spoken, so if 22 lines were said, skipped_total must be 9980.
    EXPECT_EQ(output->skipped_total() + (said.size() - 2), 10000u);
}

TEST_F(output_fixture, says_nothing_and_connects_to_nothing_before_start) {
    make();
    // A line said before start reaches no engine, and no connection is made.
    output->say("early", speech_priority::normal);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> guard(script->mutex);
    EXPECT_EQ(script->connects, 0);
    EXPECT_TRUE(script->spoken.empty());
}

TEST_F(output_fixture, no_server_is_reported_once_and_start_tries_again) {
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        // With connect_ok false, the engine's connect fails.
        script->connect_ok = false;
    }
    make();
    output->start();
    // The report comes after the failure is marked.
    ASSERT_TRUE(eventually([&] { return report_count() == 1; }));
    EXPECT_TRUE(output->failed());
    // While failed, lines are dropped at once and raise no further report.
    for (int i = 0; i < 100; ++i) output->say("dropped", speech_priority::normal);
    EXPECT_EQ(output->waiting(), 0u);
    ASSERT_EQ(report_count(), 1u);
    EXPECT_NE(reports[0].find("no speech server answered (no server here)"), std::string::npos);
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        // Exactly one attempt: the output does not retry by itself, and only the next start()
        // connects again.
        EXPECT_EQ(script->connects, 1);
        script->connect_ok = true;
    }
    output->start();
    output->say("back", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken() == lines{"back"}; }));
    EXPECT_EQ(report_count(), 1u);
}

TEST_F(output_fixture, a_server_that_goes_away_is_reported_once) {
    make();
    output->start();
    output->say("fine", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        // From here speak fails; the output is expected to report that the server went away and to
        // disconnect once.
        script->speak_ok = false;
    }
    for (int i = 0; i < 50; ++i) output->say("lost", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return report_count() == 1; }));
    EXPECT_NE(reports[0].find("went away"), std::string::npos);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->disconnects == 1;
    }));
    // The pause shows that the 50 failed lines add no second report.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(report_count(), 1u);
}

TEST_F(output_fixture, a_server_that_never_answers_never_blocks_the_caller) {
    // A 200 ms answer timeout turns the hung cancel into a failure quickly.
    make(answering_within(std::chrono::milliseconds(200)));
    output->start();
    output->say("first", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        script->hold = true;
    }
    output->cancel();  // the worker now hangs in the engine's cancel
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        // A count of waiting calls above zero shows the worker is stuck inside an engine call.
        return script->calls_waiting > 0;
    }));
    // Every call from this side returns while the worker hangs; the backlog stays bounded.
    speech_settings settings;
    settings.backlog_limit = 5;
    output->configure(settings);
    for (int i = 0; i < 10000; ++i) output->say("burst line " + std::to_string(i), speech_priority::normal);
    // The limit of 5, set from this side, bounds the backlog even while the worker is stuck; one
    // entry above the limit is allowed.
    EXPECT_LE(output->waiting(), 6u);
    output->cancel();
    ASSERT_TRUE(eventually([&] { return report_count() == 1; }));
    EXPECT_NE(reports[0].find("stopped answering"), std::string::npos);
    EXPECT_TRUE(output->failed());
    output->say("while failed", speech_priority::normal);
    EXPECT_EQ(output->waiting(), 0u);
    // 400 ms is twice the timeout, long enough for a second report to appear if one were coming.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(report_count(), 1u);

    // The server answers again; speech turned on again reconnects.
    script->release();
    output->start();
    output->say("again", speech_priority::normal);
    ASSERT_TRUE(eventually([&] {
        lines s = spoken();
        return !s.empty() && s.back() == "again";
    }));
    std::lock_guard<std::mutex> guard(script->mutex);
    // The first connection plus the one made by the second start().
    EXPECT_EQ(script->connects, 2);
}

TEST_F(output_fixture, destruction_does_not_wait_on_a_hung_server) {
    // With a 60 s timeout, only the output's own short grace on destruction lets reset return.
    make(answering_within(std::chrono::milliseconds(60000)));
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        // hold is set before start, so the worker hangs in its first call, connect.
        script->hold = true;
    }
    output->start();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->calls_waiting > 0;
    }));
    output.reset();  // returns (after a short grace) although the worker hangs in connect
    // Released after the reset, so the held connect can still return.
    script->release();
}

TEST_F(output_fixture, cancel_forgets_the_backlog_and_silences_the_engine) {
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        script->finish_lines = false;
    }
    make();
    output->start();
    for (int i = 0; i < 5; ++i) output->say("line " + std::to_string(i), speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    output->cancel();
    // cancel empties the backlog on the calling side at once; the engine's cancel follows on the
    // worker.
    EXPECT_EQ(output->waiting(), 0u);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->cancels == 1;
    }));
    output->say("after", speech_priority::normal);
    // Lines said after a cancel are spoken as usual.
    ASSERT_TRUE(eventually([&] { return spoken().size() == 2; }));
    EXPECT_EQ(spoken().back(), "after");
}

// Turning speech off silences the line in progress, says so, and lets go of the server only after
// those last words ended.
TEST_F(output_fixture, turning_off_says_its_last_words_before_letting_go) {
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        script->finish_lines = false;
    }
    make();
    output->start();
    output->say("a long line", speech_priority::normal);
    output->say("waiting", speech_priority::normal);
    ASSERT_TRUE(eventually([&] { return spoken().size() == 1; }));
    // stop cancels the line in progress once and speaks its own words, but the disconnect waits
    // for their end.
    output->stop("Speech off");
    ASSERT_TRUE(eventually([&] { return spoken().size() == 2; }));
    EXPECT_EQ(spoken(), (lines{"a long line", "Speech off"}));
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        EXPECT_EQ(script->cancels, 1);
        EXPECT_EQ(script->disconnects, 0);
    }
    // Ending the last words is what lets the output disconnect.
    script->end_line();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->disconnects == 1;
    }));
    output->say("after", speech_priority::normal);
    // After stop, new lines are not spoken.
    EXPECT_EQ(spoken().size(), 2u);
}

TEST_F(output_fixture, voice_settings_reach_the_engine_and_voices_are_listed) {
    make();
    speech_settings settings;
    settings.rate = 40;
    settings.pitch = -10;
    settings.volume = 80;
    settings.voice = "beta";
    // Settings given before start are applied when the engine connects.
    output->configure(settings);
    output->start();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return !script->voices_set.empty();
    }));
    {
        std::lock_guard<std::mutex> guard(script->mutex);
        // The last voice set carries every configured field.
        const speech_voice& v = script->voices_set.back();
        EXPECT_EQ(v.rate, 40);
        EXPECT_EQ(v.pitch, -10);
        EXPECT_EQ(v.volume, 80);
        EXPECT_EQ(v.name, "beta");
    }
    output->request_voices();
    ASSERT_TRUE(eventually([&] { return !output->voices().empty(); }));
    // alpha and beta are the voices the script lists.
    EXPECT_EQ(output->voices(), (lines{"alpha", "beta"}));
}

// Each line is spoken in its kind's voice; the engine hears of a voice only when it changes.
TEST_F(output_fixture, each_line_is_spoken_in_its_kinds_voice_and_a_run_of_one_kind_sets_it_once) {
    make();
    speech_settings settings;
    settings.rate = 10;
    // Worked: a kind's voice fills only the fields it sets, and the rest come from the general
    // voice. Channel takes rate 60 and name beta with the general pitch 0 and volume 100; alert
    // takes pitch 80 with the general rate 10.
    settings.kind_voices[size_t(speech_kind::channel)] = {60, std::nullopt, "beta"};
    settings.kind_voices[size_t(speech_kind::alert)] = {std::nullopt, 80, ""};
    output->configure(settings);
    output->start();
    struct line_case {
        const char* text;
        speech_kind kind;
        speech_voice voice;
    };
    const line_case cases[] = {
        {"game one", speech_kind::game, {10, 0, 100, ""}},
        {"game two", speech_kind::game, {10, 0, 100, ""}},
        {"chat one", speech_kind::channel, {60, 0, 100, "beta"}},
        {"chat two", speech_kind::channel, {60, 0, 100, "beta"}},
        {"notice", speech_kind::notice, {10, 0, 100, ""}},
        {"fuel low", speech_kind::alert, {10, 80, 100, ""}},
        {"game three", speech_kind::game, {10, 0, 100, ""}},
    };
    // Each line carries its kind, and heard is expected to pair each text with the voice in effect
    // when it was spoken.
    for (const line_case& c : cases) output->say(c.text, speech_priority::normal, c.kind);
    ASSERT_TRUE(eventually([&] { return spoken().size() == std::size(cases); }));
    std::lock_guard<std::mutex> guard(script->mutex);
    // heard is read under the script's lock, in the order the lines were said.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(script->heard[i].first, cases[i].text);
        EXPECT_EQ(script->heard[i].second, cases[i].voice);
    }
    // The general voice on connecting, then one change for each change of voice: chat, back for the
    // notice (the general voice), the alert, back for the game.
    EXPECT_EQ(script->voices_set.size(), 5u);
}

// espeak-ng takes seconds to list its thousands of voices: the lines said meanwhile are spoken.
TEST_F(output_fixture, speech_goes_on_while_the_voices_are_listed) {
    // hold_voices makes the engine's voice listing hang until release(); it is set before make(),
    // while no worker runs yet.
    script->hold_voices = true;
    make();
    output->start();
    output->request_voices();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(script->mutex);
        return script->listing;
    }));
    // This line is said while the listing is still held.
    output->say("spoken while listing", speech_priority::normal);
    EXPECT_TRUE(eventually([&] { return spoken() == lines{"spoken while listing"}; }))
        << "the voice list muted speech";
    EXPECT_TRUE(output->voices().empty());
    // voices_pending stays true until the listing returns.
    EXPECT_TRUE(output->voices_pending());
    script->release();
    ASSERT_TRUE(eventually([&] { return !output->voices().empty(); }));
    EXPECT_FALSE(output->voices_pending());
    // A slow listing counts as no failure.
    EXPECT_EQ(report_count(), 0u);
}

}  // namespace
