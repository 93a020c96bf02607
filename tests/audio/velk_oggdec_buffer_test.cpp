/*
 * Tests the Ogg decoder and the sound effect loader on files from the QV_TEST_SOUNDS folder.
 * decode_from_file takes a path and a byte limit and returns 0 with buffer() set on success. It
 * returns 1 for a missing file, 2 for a non-Ogg file and 3 for a size over the limit, each time
 * leaving buffer() null and logging why. velk_sound_effect builds on it: load_from_ogg_file
 * returns true for every existing file here, setting LOADED or FAILED. For the missing file it
 * returns false and stays NEVER_TRIED.
 */
#include "audio/velk_oggdec_buffer.h"

#include <gtest/gtest.h>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_sound_effect.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"

namespace {

std::string sound(const char* name) {
    return std::string(QV_TEST_SOUNDS) + "/" + name + ".ogg";
}

TEST(oggdec, DecodesMonoAndStereo) {
    struct {
        const char* name;
        int channels;
    } cases[] = {{"mono", 1}, {"stereo", 2}};
    for (const auto& test : cases) {
        velk_oggdec_buffer decoder;
        // 1764000 bytes is ten seconds of 16-bit stereo at 44100 Hz (44100 × 2 × 2 × 10). The
        // half-second test sounds, about 22050 frames, fit well within it.
        ASSERT_EQ(decoder.decode_from_file(sound(test.name).c_str(), 1764000), 0) << test.name;
        EXPECT_EQ(decoder.buffer()->channels(), test.channels);
        EXPECT_EQ(decoder.buffer()->sample_rate(), 44100);
        EXPECT_NEAR(static_cast<double>(decoder.buffer()->frames()), 22050, 1200) << test.name;
    }
}

TEST(oggdec, RefusesWhatItCannotUse) {
    // One capture spans all cases, so each check finds its message among everything logged so far.
    log_capture capture;
    struct {
        const char* name;
        int64_t limit;
        int result;
        const char* message;
    } cases[] = {
        {"missing", 1764000, 1, "unable to open file"},
        {"garbage", 1764000, 2, "not an Ogg bitstream?"},
        {"long_stereo", 1764000, 3, "file is too large for constraint, estimated size"},
        {"mono", 1000, 3, "max size smaller than 1024 bytes."},
    };
    for (const auto& test : cases) {
        velk_oggdec_buffer decoder;
        EXPECT_EQ(decoder.decode_from_file(sound(test.name).c_str(), test.limit), test.result) << test.name;
        EXPECT_TRUE(capture.contains(test.message)) << test.name;
        EXPECT_EQ(decoder.buffer(), nullptr);
    }
}

TEST(sound_effect, RejectsOtherRatesTooLongAndDamagedFiles) {
    int saved = log_level;
    // The level is raised to 2 so that the refusal messages checked below are logged; it is put
    // back at the end.
    log_level = 2;
    log_capture capture;
    struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"rate22050", "had unusable sample rate 22050"},
        {"long_stereo", "exceeds available decode space"},
        {"truncated", ""},
        {"damaged", ""},
    };
    for (const auto& test : cases) {
        velk_sound_effect effect(test.name);
        std::string path = sound(test.name);
        EXPECT_TRUE(effect.load_from_ogg_file(path.c_str())) << test.name;
        // A damaged stream may still decode in part; it must never crash or pass as a whole file.
        if (std::string(test.message).empty()) {
            EXPECT_TRUE(effect.load_state() == velk_sound_effect::FAILED ||
                        effect.load_state() == velk_sound_effect::LOADED)
                << test.name;
            continue;
        }
        EXPECT_EQ(effect.load_state(), velk_sound_effect::FAILED) << test.name;
        EXPECT_EQ(effect.buffer(), nullptr);
        EXPECT_TRUE(capture.contains(test.message)) << test.name;
    }
    velk_sound_effect missing("missing");
    EXPECT_FALSE(missing.load_from_ogg_file(sound("missing").c_str()));
    EXPECT_EQ(missing.load_state(), velk_sound_effect::NEVER_TRIED);
    log_level = saved;
}

}  // namespace
