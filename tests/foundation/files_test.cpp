/*
 * Exercises the file helpers against a fresh temporary directory per test: recursive directory
 * creation, file-info queries, and handing a web address to an external opener found on PATH.
 * SetUp creates the directory with mkdtemp after the shared fixture reset. TearDown removes it
 * with a shell rm -rf before resetting again, so each test starts from an empty folder. Error
 * paths are checked through log_capture, which collects the exact text the library logs.
 */
#include "foundation/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/log_capture.h"
#include "foundation/string_buffer.h"
#include "platform/env.h"
#include "tests/foundation/foundation_fixture.h"

class files_test : public foundation_fixture {
  protected:
    void SetUp() override {
        foundation_fixture::SetUp();
        char pattern[] = "/tmp/qv_files_XXXXXX";
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array.
        // The result is copied into dir_ before pattern goes out of scope.
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        // The path is single-quoted so the shell takes it as one word.
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        foundation_fixture::TearDown();
    }
    std::string dir_;
};

TEST_F(files_test, recursive_mkdir_creates_every_level_with_either_separator) {
    // Mixes a backslash, a doubled slash and a trailing slash. The check below expects each to act
    // as a plain separator, giving a, a/b and a/b/c.
    std::string path = dir_ + "/a\\b//c/";
    EXPECT_TRUE(velk_recursive_mkdir(path.c_str(), 0755, nullptr));
    velk_file_info info;
    EXPECT_TRUE(velk_filename_get_file_info((dir_ + "/a/b/c").c_str(), &info));
    EXPECT_TRUE(info.is_dir);
    EXPECT_TRUE(velk_recursive_mkdir(path.c_str(), 0755, nullptr));  // already there
}

TEST_F(files_test, recursive_mkdir_reports_the_prefix_that_failed) {
    // A regular file sits where a directory is needed, so creating anything below it fails at this
    // prefix.
    std::ofstream(dir_ + "/file") << "x";
    string_buffer error("failed at: ");
    EXPECT_FALSE(velk_recursive_mkdir((dir_ + "/file/sub/deeper").c_str(), 0755, &error));
    // The failing prefix is appended after what the buffer already held, not put in its place.
    EXPECT_EQ(std::string(error.c_str()), "failed at: " + dir_ + "/file");

    log_capture capture;
    // A null path returns false and logs a sanity line even though no error buffer is given.
    EXPECT_FALSE(velk_recursive_mkdir(nullptr, 0755, nullptr));
    EXPECT_EQ(capture.text(), "velk_core.sanity Error in velk_recursive_mkdir(), NULL path.\n");
}

TEST_F(files_test, file_info_tells_kind_and_size) {
    std::ofstream(dir_ + "/five") << "12345";
    velk_file_info info;
    ASSERT_TRUE(velk_filename_get_file_info((dir_ + "/five").c_str(), &info));
    EXPECT_TRUE(info.is_file);
    EXPECT_FALSE(info.is_dir);
    EXPECT_EQ(info.size, 5);
    // A missing path returns false.
    EXPECT_FALSE(velk_filename_get_file_info((dir_ + "/none").c_str(), &info));

    log_capture capture;
    EXPECT_FALSE(velk_filename_get_file_info(dir_.c_str(), nullptr));
    EXPECT_EQ(capture.text(), "velk_core.sanity Error in velk_filename_get_file_info(), NULL dest.\n");
}

TEST_F(files_test, http_fork_hands_the_address_to_the_handler_or_says_it_could_not) {
    std::string old_path;
    // PATH is saved because the test rewrites it to decide which opener is found.
    bool had_path = platform_getenv("PATH", &old_path);
    log_capture capture;
    // Level 3 is needed for the info line naming the address to be printed.
    log_level = 3;

    platform_setenv("PATH", dir_.c_str());  // no handler there
    // With no opener on PATH the call returns false but still logs the address it tried.
    EXPECT_FALSE(velk_http_fork("example.org/page"));
    EXPECT_EQ(capture.text(), "velk_core.info velk_http_fork() - 'example.org/page'.\n");

    // A stand-in handler that only exits (a link, so nothing reads the folder after the start).
    std::string handler = dir_ + "/xdg-open";
    ASSERT_EQ(symlink("/bin/true", handler.c_str()), 0);
    EXPECT_TRUE(velk_http_fork("https://example.org"));
    EXPECT_FALSE(velk_http_fork("-oops://x"));  // never handed over as an option

    // PATH is put back, or removed if it was unset, so later tests in the process still find their
    // programs.
    if (had_path)
        platform_setenv("PATH", old_path.c_str());
    else
        platform_unsetenv("PATH");
}
