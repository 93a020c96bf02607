// A replaced settings file survives a crash only when the folder holding the rename is on the disk
// too. The test watches fsync itself: this definition wins over the C library's for the whole
// binary, notes every directory synced and passes each call on.
#include "config/safe_file_save.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
std::vector<std::string>& synced_directories() {
    static std::vector<std::string> paths;
    return paths;
}
}  // namespace

extern "C" int fsync(int handle) {
    using fsync_function = int (*)(int);
    static const auto next = reinterpret_cast<fsync_function>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info;
    if (fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(handle);
        const ssize_t length = readlink(link.c_str(), path, sizeof path);
        if (length > 0)
            synced_directories().emplace_back(path, static_cast<size_t>(length));
    }
    return next ? next(handle) : -1;
}

namespace {

TEST(safe_file_save, a_commit_syncs_the_folder_after_the_rename) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("qv_safe_save_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path target = folder / "quorvane.cfg";
    for (const char* text : {"first\n", "second\n"}) {  // a new file, then a replaced one
        synced_directories().clear();
        velk_safe_file_save save(target.string());
        FILE* file = save.open();
        ASSERT_NE(file, nullptr);
        ASSERT_GE(std::fputs(text, file), 0);
        ASSERT_TRUE(save.commit());
        EXPECT_EQ(synced_directories(), std::vector<std::string>{fs::canonical(folder).string()}) << text;
    }
    // A commit that fails leaves the folder alone: nothing was renamed into it.
    synced_directories().clear();
    velk_safe_file_save unopened(target.string());
    EXPECT_FALSE(unopened.commit());
    EXPECT_TRUE(synced_directories().empty());
    fs::remove_all(folder);
}

}  // namespace
