// The real output path, PortAudio through ALSA, on a null device: the test points ALSA's default
// device at the "null" plugin through a private configuration, starts the stream, lets the callback
// thread mix a sound and stops. Skips when the platform offers no such path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_mixer.h"
#include "audio/velk_audio_object.h"
#include "audio/velk_portaudio_driver.h"
#include "foundation/clock.h"
#include "foundation/log_capture.h"

TEST(audio_null_sink, StreamRunsAndMixesOnTheNullDevice) {
    if (access("/usr/share/alsa/alsa.conf", R_OK) != 0) {
        GTEST_SKIP() << "no ALSA configuration on this machine";
    }
    char pattern[] = "/tmp/qv_null_sink_XXXXXX";
    std::string home = mkdtemp(pattern);
    {
        std::ofstream rc(home + "/.asoundrc");
        rc << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    }
    setenv("HOME", home.c_str(), 1);
    log_capture capture;
    bool started = start_portaudio();
    if (!started) {
        std::filesystem::remove_all(home);
        GTEST_SKIP() << "PortAudio found no usable null device:\n" << capture.text();
    }
    auto* samples = new int16_t[44100];
    for (int i = 0; i < 44100; ++i) {
        samples[i] = 1000;
    }
    velk_audio_buffer* buffer = velk_audio_buffer::create(44100, 1, 44100, samples);
    new velk_audio_playout_from_buffer(buffer);
    // The callback thread takes the playout within a few buffers (1024 frames each, about 23 ms).
    for (int i = 0; i < 200 && velk_audio_mixer::instance().incoming_count() > 0; ++i) {
        velk_sleep_ms(10);
    }
    EXPECT_EQ(velk_audio_mixer::instance().incoming_count(), 0) << "the stream callback never ran";
    EXPECT_FALSE(capture.contains("interrupt handler did not start"));
    stop_portaudio();
    EXPECT_EQ(buffer->ref_count(), 1);
    buffer->release();
    std::filesystem::remove_all(home);
}
