// Starting the soundpack updater next to the player: refused without a folder or a second time, and
// a started updater is told to end with its owner.
#include "updater/soundpack_updates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "updater/velk_soundpack_updater.h"

TEST(soundpack_updates, refused_without_a_folder_or_a_second_time) {
    log_capture capture;
    {
        soundpack_updates updates;
        EXPECT_FALSE(
            updates.start(false, nullptr, "127.0.0.1", "soundpack", "file_manifest_audio.txt.gz", {}));
        EXPECT_TRUE(capture.contains("Error in soundpack_updates::start() - no soundpack path set yet.\n"));
        EXPECT_EQ(updates.updater(), nullptr);
    }
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv_soundpack_updates_test";
    std::filesystem::remove_all(folder);
    soundpack_updates updates;
    // Port 1 on loopback answers nobody; the first run waits five seconds, long after this test ends.
    ASSERT_TRUE(updates.start(false, folder.string().c_str(), "127.0.0.1:1", "soundpack",
                              "file_manifest_audio.txt.gz", {}));
    ASSERT_NE(updates.updater(), nullptr);
    EXPECT_TRUE(updates.updater()->running());
    EXPECT_EQ(updates.updater()->local_path(), folder.string() + "/");
    EXPECT_FALSE(updates.start(false, folder.string().c_str(), "127.0.0.1:1", "soundpack", "m.gz", {}));
    EXPECT_TRUE(capture.contains("Warning in soundpack_updates::start() - updater already running.\n"));
}
