// The engines over the system's own speech: the player's screen reader and the system voice. Where
// the system lacks one (the POSIX edition has neither; Wine has no UI Automation notifications),
// turning speech on says why in one line and nothing hangs; where it has one, a line is handed over
// and its end comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/log_capture.h"
#include "speech/screen_reader_engine.h"
#include "speech/system_voice_engine.h"
#include "speech/threaded_speech_output.h"
#include "tests/speech/fake_speech.h"

namespace {

TEST(system_voice_engine, the_voice_settings_in_the_system_voice_scales) {
    struct scale_case {
        int setting;
        int rate;
        int volume;
    };
    const scale_case cases[] = {
        {-100, -10, 0},                                 // the ends of the scale
        {100, 10, 100}, {-55, -6, 22},                  // rates round to the nearest step
        {44, 4, 72},    {0, 0, 50},    {250, 10, 100},  // out of range: clamped
        {-250, -10, 0},
    };
    for (const scale_case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(system_voice_rate(c.setting), c.rate);
        EXPECT_EQ(system_voice_volume(c.setting), c.volume);
    }
}

struct collected_reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    size_t size() {
        std::lock_guard<std::mutex> guard(mutex);
        return lines.size();
    }
};

// Through the output the client uses: either the engine connects and the line goes out with no
// report, or the one report names the reason the engine gave.
template <typename Engine>
void speaks_or_says_why_once() {
    std::string why;
    bool available = Engine().connect(&why);
    auto reports = std::make_shared<collected_reports>();
    auto engine = std::make_unique<Engine>();
    {
        threaded_speech_output output(std::move(engine), [reports](const std::string& line) {
            std::lock_guard<std::mutex> guard(reports->mutex);
            reports->lines.push_back(line);
        });
        output.start();
        output.say("Docked at the starport.", speech_priority::normal);
        output.say("Fuel low.", speech_priority::urgent);
        if (available) {
            output.stop("Speech off.");
        } else {
            ASSERT_TRUE(eventually([&] { return reports->size() > 0; }));
        }
    }
    if (available) {
        EXPECT_EQ(reports->size(), 0u) << reports->lines.front();
    } else {
        ASSERT_FALSE(why.empty());
        ASSERT_EQ(reports->size(), 1u);
        EXPECT_NE(reports->lines[0].find(why), std::string::npos) << reports->lines[0];
    }
}

TEST(screen_reader_engine, speaks_through_the_reader_or_says_why_once) {
    speaks_or_says_why_once<screen_reader_engine>();
}

TEST(system_voice_engine, speaks_through_the_system_voice_or_says_why_once) {
    speaks_or_says_why_once<system_voice_engine>();
}

// A spoken line's end comes back from the system voice (SAPI's end event), so the next line follows.
TEST(system_voice_engine, the_end_of_a_line_comes_back) {
    system_voice_engine engine;
    std::string why;
    if (!engine.connect(&why))
        GTEST_SKIP() << "no system voice: " << why;
    std::atomic<int> ended{0};
    engine.set_finished_signal([&] { ++ended; });
    log_capture capture;
    if (!engine.speak("Course set.", speech_priority::normal))
        GTEST_SKIP() << "the system voice refuses to speak here: " << capture.text();
    EXPECT_TRUE(eventually([&] { return ended.load() > 0; })) << "the end of the line never came";
    EXPECT_TRUE(engine.cancel());
    engine.disconnect();
}

}  // namespace
