/*
 * Tests how a soundpack finds, loads and plays sounds from a temporary home folder with soundpack
 * and soundpack_overrides subfolders. set_paths hands the pack that folder. get_sound_data and
 * try_play_sound map a name such as "ship/engine" to a .ogg file, preferring the overrides folder,
 * load it as a velk_sound_effect, and queue a playout in the singleton mixer. Names that could
 * reach outside the folders are refused with a log line, and nothing plays before a path is set.
 */
#include "audio/velk_soundpack.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_mixer.h"
#include "audio/velk_sound_effect.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

std::string sound(const char* name) {
    return std::string(QV_TEST_SOUNDS) + "/" + name + ".ogg";
}

class soundpack_test : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = make_temporary_folder("qv_soundpack");
        ASSERT_FALSE(home_.empty());
        fs::create_directories(home_ + "/soundpack/ship");
        fs::create_directories(home_ + "/soundpack_overrides/ship");
        velk_audio_mixer::instance().reset_for_tests();
        // Marking the mixer running keeps queued playouts alive; with no stream,
        // collect_finished() would dispose of them at once.
        velk_audio_mixer::instance().set_running(true);
        saved_level_ = log_level;
        // Level 3 lets information lines reach the capture, which some checks below look for.
        log_level = 3;
    }
    void TearDown() override {
        log_level = saved_level_;
        velk_audio_mixer::instance().reset_for_tests();
        remove_temporary_folder(home_);
    }
    // Overwriting lets a test swap a file in place between two calls, as the bad-rate test does.
    void install(const char* source, const std::string& relative) {
        fs::copy_file(sound(source), home_ + "/" + relative, fs::copy_options::overwrite_existing);
    }

    std::string home_;
    int saved_level_ = 1;
};

TEST_F(soundpack_test, OverrideWinsOverTheDownloadedFile) {
    install("mono", "soundpack/ship/engine.ogg");
    install("stereo", "soundpack_overrides/ship/engine.ogg");
    velk_soundpack pack;
    pack.set_paths(home_.c_str(), nullptr);
    velk_sound_effect* effect = pack.get_sound_data("ship/engine");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->buffer()->channels(), 2);
    EXPECT_EQ(effect->path(), home_ + "/soundpack_overrides/ship/engine.ogg");
}

// A refused load is not remembered. After a valid file replaces it, the same name is loaded again
// and plays.
TEST_F(soundpack_test, BadRateIsRefusedAndTriedAgainNextTime) {
    install("rate22050", "soundpack/ship/dock.ogg");
    velk_soundpack pack;
    pack.set_paths(home_.c_str(), nullptr);
    log_capture capture;
    EXPECT_FALSE(pack.try_play_sound("ship/dock"));
    EXPECT_TRUE(capture.contains("had unusable sample rate 22050"));
    install("mono", "soundpack/ship/dock.ogg");
    EXPECT_TRUE(pack.try_play_sound("ship/dock"));
}

TEST_F(soundpack_test, ThreePlayoutsAtOnceAndTheFourthRefused) {
    install("mono", "soundpack/ship/scan.ogg");
    velk_soundpack pack;
    pack.set_paths(home_.c_str(), nullptr);
    log_capture capture;
    // Text after a space or tab is ignored, so all three calls count as playouts of ship/scan.
    EXPECT_TRUE(pack.try_play_sound("ship/scan trailing words"));
    EXPECT_TRUE(pack.try_play_sound("ship/scan\tx"));
    EXPECT_TRUE(pack.try_play_sound("ship/scan"));
    EXPECT_FALSE(pack.try_play_sound("ship/scan"));
    EXPECT_TRUE(capture.contains("too many simultaneous playouts of 'ship/scan'"));
    // Once they have played and been collected, the sound plays again.
    std::vector<int16_t> out(2 * 44100);
    // One second of mixing outlasts the half-second sound. Collecting afterwards frees the three
    // playouts, which lets a new one in.
    velk_audio_mixer::instance().mix(out.data(), 44100);
    velk_audio_mixer::instance().collect_finished();
    EXPECT_TRUE(pack.try_play_sound("ship/scan"));
}

TEST_F(soundpack_test, NamesThatAreNoPlainRelativePathsAreRefused) {
    // A real file outside the soundpack that a path could reach.
    install("mono", "outside.ogg");
    velk_soundpack pack;
    pack.set_paths(home_.c_str(), nullptr);
    log_capture capture;
    for (const char* name :
         {"../outside", "/etc/passwd", "C:/x", "ship\\..\\..\\outside", "ship/../../outside"}) {
        EXPECT_FALSE(pack.try_play_sound(name)) << name;
    }
    EXPECT_EQ(capture.count("refused sound name"), 5);
    EXPECT_FALSE(capture.contains("outside.ogg"));
}

// set_paths is never called, so the pack has no folder to look in.
TEST_F(soundpack_test, NothingWithoutAPath) {
    velk_soundpack pack;
    log_capture capture;
    EXPECT_FALSE(pack.try_play_sound("ship/scan"));
    EXPECT_TRUE(capture.contains("Error in velk_soundpack::try_play_sound() - no soundpack path set yet.\n"));
}

}  // namespace
