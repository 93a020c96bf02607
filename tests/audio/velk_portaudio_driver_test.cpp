#include "audio/velk_portaudio_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_mixer.h"
#include "audio/velk_audio_object.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {

TEST(portaudio_driver, StopTwiceLogsTheRetryAndDoesNoHarm) {
    int saved = log_level;
    log_level = 3;  // the retry line is an information notify
    log_capture capture;
    stop_portaudio();
    stop_portaudio();
    log_level = saved;
    EXPECT_EQ(capture.count("stop_portaudio() called, but audio not enabled.  Retrying stop."), 2);
    EXPECT_FALSE(velk_audio_output_enabled());
    EXPECT_FALSE(velk_audio_mixer::instance().running());
}

// The lines of a capture that report a fault, leaving out the information lines.
std::vector<std::string> fault_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.find(".info ") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Whatever the machine has: with no device (a server, or Wine without a sound driver) start fails,
// says why in one line and leaves the output silent, and sounds asked for meanwhile are disposed of;
// with one it runs until stopped.
TEST(portaudio_driver, StartEitherRunsOrFailsCleanly) {
    log_capture capture;
    if (start_portaudio()) {
        EXPECT_TRUE(velk_audio_output_enabled());
        EXPECT_FALSE(start_portaudio());
        EXPECT_TRUE(capture.contains("Error in start_portaudio(), audio already enabled."));
        stop_portaudio();
    } else {
        const std::vector<std::string> faults = fault_lines(capture.text());
        ASSERT_EQ(faults.size(), 1u) << capture.text();
        EXPECT_NE(faults[0].find("velk_portaudio_driver_start"), std::string::npos) << faults[0];
        EXPECT_FALSE(velk_audio_output_enabled());
        velk_audio_mixer& mixer = velk_audio_mixer::instance();
        EXPECT_FALSE(mixer.running());
        auto* samples = new int16_t[441];
        std::fill(samples, samples + 441, int16_t{1000});
        velk_audio_buffer* buffer = velk_audio_buffer::create(44100, 1, 441, samples);
        new velk_audio_playout_from_buffer(buffer);
        mixer.collect_finished();
        EXPECT_EQ(buffer->ref_count(), 1) << "a sound was kept while there is no output";
        buffer->release();
    }
    EXPECT_FALSE(velk_audio_output_enabled());
}

}  // namespace
