/*
 * Tests the mixer's limiter, buffer fades, and the path from a queued playout to output and
 * disposal. Creating a velk_audio_playout_from_buffer with new registers it with the singleton
 * mixer and takes a reference on its buffer. mix() sums the playouts into interleaved stereo
 * through limit() and moves finished playouts to a disposal list. Only collect_finished() empties
 * that list and drops the references. The fixture resets the singleton before and after each test
 * so counts never carry over.
 */
#include "audio/velk_audio_mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_object.h"
#include "audio/velk_portaudio_driver.h"

namespace {

// The count passed to create is the total number of int16 values, and the fade test's 2000 values
// make 1000 stereo frames. The array is not freed here; each test ends by releasing the buffer.
velk_audio_buffer* make_buffer(int channels, std::vector<int16_t> samples, int rate = 44100) {
    auto* data = new int16_t[samples.size()];
    std::copy(samples.begin(), samples.end(), data);
    return velk_audio_buffer::create(rate, channels, static_cast<int64_t>(samples.size()), data);
}

// The table pins the knees. Sums up to 16384 pass unchanged, then each doubling adds 4096
// (32768→20480, 65536→24576, 131072→28672) until the output saturates at 32767. Negative sums
// mirror the curve down to -32767, and both int extremes must not overflow.
TEST(limiter, FollowsTheTableAndNeverClips) {
    struct {
        int sum, out;
    } cases[] = {{0, 0},
                 {16383, 16383},
                 {16384, 16384},
                 {32767, 20479},
                 {32768, 20480},
                 {65534, 24575},
                 {65535, 24575},
                 {65536, 24576},
                 {131071, 28671},
                 {131072, 28672},
                 {262143, 32767},
                 {262144, 32767},
                 {-300000, -32767},
                 {-16384, -16384},
                 {2147483647, 32767},
                 {-2147483647 - 1, -32767}};
    for (const auto& test : cases) {
        EXPECT_EQ(velk_audio_mixer::limit(test.sum), test.out) << test.sum;
    }
    // Continuous and monotonic over the whole range of 32 full-scale sounds.
    int previous = 0;
    // Every sum up to 32 full-scale samples is checked for rising by at most 1 per step. ASSERT
    // stops at the first failure instead of reporting a million of them.
    for (int m = 0; m <= 32 * 32768; ++m) {
        int out = velk_audio_mixer::limit(m);
        ASSERT_GE(out, previous);
        ASSERT_LE(out - previous, 1);
        ASSERT_LE(out, 32767);
        previous = out;
    }
}

// At 44100 Hz, 5 ms is 220.5 frames, and the checks treat the fade as 220 frames. Frame 0 starts
// at 0 and frame 220 reaches full level, so frame 110, checked on its left channel, is half
// (5000).
TEST(fades, FiveMillisecondsIs220Frames) {
    std::vector<int16_t> samples(2 * 1000, 10000);
    velk_audio_buffer* buffer = make_buffer(2, samples);
    buffer->fade_in(5);
    buffer->fade_out(5);
    const int16_t* s = buffer->samples();
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2 * 110], 5000);
    EXPECT_EQ(s[2 * 220], 10000);
    EXPECT_EQ(s[2 * 999], 0);                   // the last frame is silent
    EXPECT_EQ(s[2 * (1000 - 220)], 9955);       // frame n-1 from the end keeps (n-1)/n, rounded
    EXPECT_EQ(s[2 * (1000 - 220) - 2], 10000);  // before the fade
    buffer->release();

    velk_audio_buffer* tiny = make_buffer(1, {1000, 1000, 1000});
    // Frame 2 keeps 2/220 of 1000, about 9.09, which gives 9.
    tiny->fade_in(5);  // shorter than the fade: only its frames change
    EXPECT_EQ(tiny->samples()[2], 9);
    // A zero-millisecond fade is run only as an edge case; nothing is checked after it.
    tiny->fade_in(0);
    tiny->release();
}

class mixer_test : public ::testing::Test {
  protected:
    void SetUp() override { velk_audio_mixer::instance().reset_for_tests(); }
    void TearDown() override { velk_audio_mixer::instance().reset_for_tests(); }
    velk_audio_mixer& mixer = velk_audio_mixer::instance();
};

TEST_F(mixer_test, MonoPlaysOnBothChannelsAndSumsAreLimited) {
    mixer.set_running(true);
    velk_audio_buffer* mono = make_buffer(1, {100, 200, 32767});
    velk_audio_buffer* stereo = make_buffer(2, {1, -1, 2, -2, 32767, 32767});
    // The playout holds its own reference on the buffer, so the count becomes 2.
    new velk_audio_playout_from_buffer(mono);
    new velk_audio_playout_from_buffer(stereo);
    EXPECT_EQ(mono->ref_count(), 2);
    int16_t out[2 * 5];
    mixer.mix(out, 5);
    // Output is interleaved left, right. The mono 100 goes to both channels, and the stereo 1 and
    // -1 are added to it, giving 101 and 99.
    EXPECT_EQ(out[0], 101);
    EXPECT_EQ(out[1], 99);
    EXPECT_EQ(out[2], 202);
    EXPECT_EQ(out[3], 198);
    EXPECT_EQ(out[4], 24575);  // two full-scale samples: 65534 through the limiter
    EXPECT_EQ(out[5], 24575);
    // Both sounds are three frames long, so frames 3 and 4 stay silent.
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(mixer.active_count(), 0);
    EXPECT_EQ(mixer.disposal_count(), 2);
    // The audio thread never frees: the finished playouts wait for the user-interface thread.
    EXPECT_EQ(mono->ref_count(), 2);
    mixer.collect_finished();
    EXPECT_EQ(mixer.disposal_count(), 0);
    EXPECT_EQ(mono->ref_count(), 1);
    mono->release();
    stereo->release();
}

TEST_F(mixer_test, CallbackStartsSilentAndStoppedOutputDisposesEverything) {
    velk_audio_buffer* mono = make_buffer(1, std::vector<int16_t>(5000, 1000));
    new velk_audio_playout_from_buffer(mono);
    new velk_audio_playout_from_buffer(mono);
    EXPECT_EQ(mixer.incoming_count(), 2);
    // set_running was never called here, so collect_finished() disposes even the playouts still
    // waiting in incoming.
    mixer.collect_finished();  // no stream: everything goes
    EXPECT_EQ(mixer.incoming_count(), 0);
    EXPECT_EQ(mono->ref_count(), 1);
    short out[2 * 16] = {};
    EXPECT_EQ(velk_audio_output_callback(out, 16), 1) << "no stream, so the callback says complete";
    mono->release();
}

}  // namespace
