/*
 * Exercises the file-system wrappers against a fresh temporary folder for each test: directories,
 * renames that replace, fsync, listing with UTF-8 names, the working directory, log files,
 * exclusive creation, durable writes and size-capped reads. Alongside the success paths, the tests
 * check the failure returns for missing parents, null paths and repeated calls. Files are made
 * with standard streams and read back through the fixture's helper, so each wrapper is judged by
 * what actually lands on disk.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/browser.h"
#include "platform/stdout.h"
#include "tests/support/temporary_folder.h"

// Gives each test its own folder in SetUp and removes it in TearDown, so names such as "sub" or
// "log" never collide between tests.
class platform_fs : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = make_temporary_folder("qv_platform");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { remove_temporary_folder(dir_); }
    // Reads a file under the test folder in binary mode, so its bytes come back exactly; a file
    // that cannot be opened yields an empty string.
    std::string read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string dir_;
};

TEST_F(platform_fs, mkdir_stat_and_remove) {
    std::string sub = dir_ + "/sub";
    EXPECT_TRUE(platform_mkdir(sub.c_str(), 0755));
    // A second mkdir on an existing folder fails and must leave a non-empty error text for the
    // caller to report.
    EXPECT_FALSE(platform_mkdir(sub.c_str(), 0755));
    EXPECT_FALSE(platform_error_text().empty());
    platform_file_stat info;
    ASSERT_TRUE(platform_stat(sub.c_str(), &info));
    EXPECT_TRUE(info.is_dir);
    EXPECT_FALSE(info.is_file);
    EXPECT_TRUE(platform_remove(sub.c_str()));
    EXPECT_FALSE(platform_stat(sub.c_str(), &info));
    EXPECT_FALSE(platform_remove(sub.c_str()));
}

TEST_F(platform_fs, rename_replaces_the_target_and_fsync_flushes) {
    std::string from = dir_ + "/new", to = dir_ + "/old";
    // The temporary stream is flushed and closed at the end of this statement, so "old" exists
    // before the rename.
    std::ofstream(to) << "old content";
    FILE* file = fopen(from.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("fresh", file);
    EXPECT_TRUE(platform_fsync_file(file));
    fclose(file);
    // The target already exists, so this passes only if the rename replaces it rather than
    // refusing.
    EXPECT_TRUE(platform_rename_replace(from.c_str(), to.c_str()));
    EXPECT_EQ(read("old"), "fresh");
    platform_file_stat info;
    EXPECT_FALSE(platform_stat(from.c_str(), &info));
    EXPECT_FALSE(platform_fsync_file(nullptr));
}

TEST_F(platform_fs, folder_listing_names_files_and_folders_in_utf8) {
    // A name beyond ASCII must come back as the same UTF-8 bytes (Windows stores UTF-16).
    const std::string accented = "caf\xC3\xA9.lua";
    ASSERT_TRUE(platform_create_new_file((dir_ + "/" + accented).c_str(), 0600, "x"));
    ASSERT_TRUE(platform_mkdir((dir_ + "/sub").c_str(), 0700));
    std::vector<std::string> names;
    ASSERT_TRUE(platform_list_directory(dir_.c_str(), &names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{accented, "sub"}));
    platform_file_stat info;
    ASSERT_TRUE(platform_stat((dir_ + "/" + accented).c_str(), &info));
    EXPECT_EQ(info.size, 1);
    EXPECT_FALSE(platform_list_directory((dir_ + "/missing").c_str(), &names));
    EXPECT_FALSE(platform_list_directory(nullptr, &names));
}

TEST_F(platform_fs, current_directory_round_trip) {
    std::string before;
    ASSERT_TRUE(platform_getcwd(&before));
    ASSERT_TRUE(platform_chdir(dir_.c_str()));
    std::string now;
    ASSERT_TRUE(platform_getcwd(&now));
    // Only the last path component is compared, so the check does not depend on how the whole
    // working directory is spelled.
    EXPECT_EQ(now.substr(now.rfind('/')), dir_.substr(dir_.rfind('/')));
    EXPECT_TRUE(platform_chdir(before.c_str()));
    EXPECT_FALSE(platform_chdir((dir_ + "/missing").c_str()));
}

TEST_F(platform_fs, log_file_is_emptied_when_fresh_and_appended_to_otherwise) {
    std::ofstream(dir_ + "/log") << "0123456789";
    // With the flag false the existing "0123456789" is kept and writes append; with true, below,
    // the file is emptied first.
    int handle = platform_open_log((dir_ + "/log").c_str(), false);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(platform_write(handle, "abc", 3));
    // A zero-length write counts as success.
    EXPECT_TRUE(platform_write(handle, "", 0));
    platform_close(handle);
    EXPECT_EQ(read("log"), "0123456789abc");
    handle = platform_open_log((dir_ + "/log").c_str(), true);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(platform_write(handle, "xy", 2));
    platform_close(handle);
    EXPECT_EQ(read("log"), "xy");
    EXPECT_EQ(platform_open_log((dir_ + "/missing/log").c_str(), false), -1);
    EXPECT_EQ(platform_open_log(nullptr, true), -1);
    EXPECT_FALSE(platform_write(-1, "x", 1));
    EXPECT_EQ(platform_stdout_handle(), 1);
}

TEST_F(platform_fs, open_url_refuses_option_like_and_control_text) {
    EXPECT_FALSE(platform_open_url(nullptr));
    EXPECT_FALSE(platform_open_url(""));
    // Text beginning with a dash is refused, and so is a URL holding a line break.
    EXPECT_FALSE(platform_open_url("--help"));
    EXPECT_FALSE(platform_open_url("http://a\nb"));
}

TEST_F(platform_fs, new_file_is_created_once) {
    std::string lock = dir_ + "/lock";
    EXPECT_TRUE(platform_create_new_file(lock.c_str(), 0600));
    // The second call fails because the file now exists; creation succeeds only once per path.
    EXPECT_FALSE(platform_create_new_file(lock.c_str(), 0600));
    EXPECT_FALSE(platform_create_new_file((dir_ + "/missing/lock").c_str(), 0600));
    EXPECT_FALSE(platform_create_new_file(nullptr, 0600));
}

TEST_F(platform_fs, durable_write_replaces_the_whole_file_and_leaves_no_temporary) {
    std::string path = dir_ + "/account";
    ASSERT_TRUE(platform_write_file_durably(path, "first version, long\n", 0600));
    ASSERT_TRUE(platform_write_file_durably(path, "second\n", 0600));
    EXPECT_EQ(read("account"), "second\n");
    platform_file_stat info;
    ASSERT_TRUE(platform_stat(path.c_str(), &info));
    // Seven bytes, not the first version's length, so the file was replaced whole rather than
    // overwritten in place.
    EXPECT_EQ(info.size, 7);
    std::vector<std::string> names;
    ASSERT_TRUE(platform_list_directory(dir_.c_str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"account"}) << "only the file itself is left";
    EXPECT_FALSE(platform_write_file_durably(dir_ + "/missing/account", "x", 0600));
}

TEST_F(platform_fs, regular_file_reading_refuses_what_is_not_a_small_file_inside_the_folder) {
    ASSERT_TRUE(platform_mkdir((dir_ + "/scripts").c_str(), 0755));
    std::ofstream(dir_ + "/scripts/small.lua") << "print(1)";
    std::ofstream(dir_ + "/scripts/big.lua") << std::string(20, 'x');
    std::ofstream(dir_ + "/away.lua") << "print(2)";
#ifdef _WIN32
    const std::string device = "NUL";
#else
    const std::string device = "/dev/null";
#endif
    struct refusal {
        std::string path, inside, reason;
    };
    // Each refusal gives a path, an optional folder it must stay inside, and the text the reason
    // must begin with.
    const std::vector<refusal> refusals = {
        {dir_ + "/scripts", "", "is not a regular file"},
        {device, "", "is not a regular file"},
        {dir_ + "/scripts/big.lua", "", "is larger than 16 bytes"},
        {dir_ + "/scripts/missing.lua", "", "cannot be opened: "},
        {dir_ + "/scripts/../away.lua", dir_ + "/scripts", "is outside " + dir_ + "/scripts"},
    };
    for (const refusal& r : refusals) {
        // Starting at "untouched" proves that a refused read leaves the output string as it was.
        std::string contents = "untouched", why;
        EXPECT_FALSE(platform_read_regular_file(r.path, 16, &contents, &why, r.inside)) << r.path;
        // rfind from position 0 can match only at the start, which makes this a prefix check.
        EXPECT_EQ(why.rfind(r.reason, 0), 0u) << r.path << ": " << why;
        EXPECT_EQ(contents, "untouched") << r.path;
    }
    std::string contents, why;
    EXPECT_TRUE(platform_read_regular_file(dir_ + "/scripts/small.lua", 16, &contents, &why, dir_ + "/scripts"));
    EXPECT_EQ(contents, "print(1)");
    // No inside folder is given here, and the 8-byte file meets the 8-byte cap exactly.
    EXPECT_TRUE(platform_read_regular_file(dir_ + "/away.lua", 8, &contents, &why));
    EXPECT_EQ(contents, "print(2)") << "exactly the cap is allowed";
}
