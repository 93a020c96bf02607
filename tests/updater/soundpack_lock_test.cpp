// The soundpack lock file: owner identity, take-over of dead or old locks, release.
#include "updater/soundpack_lock.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/log_capture.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory from mkdtemp with the lock path inside it; TearDown removes the
// directory along with anything left in it.
class soundpack_lock_test : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv_soundpack_lock_XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/download.lck";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes arbitrary lock content, as another process or an older client would leave it.
    void write_lock(const std::string& content) { std::ofstream(path_, std::ios::trunc) << content; }
    std::string read_lock() {
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Sets both the access and modification times that many seconds into the past, which makes a
    // lock look old without waiting.
    void age_lock(int seconds) {
        struct timeval times[2];
        gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= seconds;
        times[1] = times[0];
        ASSERT_EQ(utimes(path_.c_str(), times), 0);
    }
    // The id of a process that has ended.
    static int dead_pid() {
        // The child exits at once and is reaped, so the returned pid belonged to a process that
        // has already ended.
        pid_t child = fork();
        if (child == 0)
            _exit(0);
        waitpid(child, nullptr, 0);
        return int(child);
    }

    std::string dir_, path_;
};

TEST_F(soundpack_lock_test, a_free_lock_is_taken_with_the_owners_identity_and_released) {
    soundpack_lock lock(path_);
    ASSERT_TRUE(lock.take());
    EXPECT_TRUE(lock.held());
    std::string identity = read_lock();
    EXPECT_EQ(identity, soundpack_lock::identity_text());
    // rfind at position 0 is a prefix test: the identity must begin with "pid <own pid> start ".
    EXPECT_EQ(identity.rfind("pid " + std::to_string(getpid()) + " start ", 0), 0u) << identity;
    EXPECT_EQ(identity.find(" start 0\n"), std::string::npos) << "the start time is known";
    lock.release();
    EXPECT_FALSE(fs::exists(path_));
    lock.release();  // again: nothing happens
}

TEST_F(soundpack_lock_test, a_running_owner_keeps_its_lock_until_it_is_old) {
    soundpack_lock owner(path_);
    ASSERT_TRUE(owner.take());
    soundpack_lock other(path_);
    // A second lock object on the same path is refused while the owner runs and the file is fresh.
    EXPECT_FALSE(other.take());
    EXPECT_TRUE(owner.held());
    EXPECT_EQ(read_lock(), soundpack_lock::identity_text());
    // An owner that stopped refreshing for over an hour (hung) loses it.
    age_lock(3601);
    log_capture capture;
    EXPECT_TRUE(other.take());
    EXPECT_TRUE(capture.contains("it is older than its time limit"));
    // The first owner's release must not remove the lock that is no longer its own.
    write_lock("pid 1 start 1\n");
    owner.release();
    EXPECT_TRUE(fs::exists(path_));
}

// The first case names a pid that no longer exists. The second names this very process but with
// start time 1, which does not match, so it is treated as an earlier process that held the same
// id.
TEST_F(soundpack_lock_test, locks_left_by_ended_processes_are_taken_over_at_once) {
    struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"ended process", "pid " + std::to_string(dead_pid()) + " start 12345\n"},
        {"id reused by a later process", "pid " + std::to_string(getpid()) + " start 1\n"},
    };
    for (const auto& c : cases) {
        write_lock(c.content);
        soundpack_lock lock(path_);
        log_capture capture;
        EXPECT_TRUE(lock.take()) << c.what;
        EXPECT_TRUE(capture.contains("its owner no longer runs")) << c.what;
        EXPECT_EQ(read_lock(), soundpack_lock::identity_text()) << c.what;
    }
}

// Empty or unparsable content names no owner to check. The lock is therefore refused while fresh
// and taken once its modification time is two hours old, past the one-hour limit used above.
TEST_F(soundpack_lock_test, a_lock_of_unknown_content_counts_by_its_age) {
    // Left by an older client (empty), or being written right now by another one.
    for (const char* content : {"", "garbage\n"}) {
        write_lock(content);
        soundpack_lock lock(path_);
        EXPECT_FALSE(lock.take()) << content;
        age_lock(2 * 3600);
        EXPECT_TRUE(lock.take()) << content;
        lock.release();
    }
}

// Leaving the scope destroys a lock that holds the file, and that must delete the file.
TEST_F(soundpack_lock_test, destroying_the_owner_removes_its_lock) {
    {
        soundpack_lock lock(path_);
        ASSERT_TRUE(lock.take());
    }
    EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
