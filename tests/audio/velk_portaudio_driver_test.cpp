#include "audio/velk_portaudio_driver.h"

#include <gtest/gtest.h>

#include "audio/velk_audio_mixer.h"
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

// Whatever the machine has: with no device start fails with the warning and leaves audio stopped;
// with one it runs until stopped.
TEST(portaudio_driver, StartEitherRunsOrFailsCleanly) {
    log_capture capture;
    if (start_portaudio()) {
        EXPECT_TRUE(velk_audio_output_enabled());
        EXPECT_FALSE(start_portaudio());
        EXPECT_TRUE(capture.contains("Error in start_portaudio(), audio already enabled."));
        stop_portaudio();
    } else {
        EXPECT_TRUE(capture.contains("velk_portaudio_driver_start"));
        EXPECT_FALSE(velk_audio_output_enabled());
        EXPECT_FALSE(velk_audio_mixer::instance().running());
    }
    EXPECT_FALSE(velk_audio_output_enabled());
}

}  // namespace
