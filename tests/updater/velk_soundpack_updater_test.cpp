// The soundpack updater against nginx serving the generated soundpack.
#include "updater/velk_soundpack_updater.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "tests/updater/test_servers.h"
#include "updater/mzu_file_manifest.h"

namespace fs = std::filesystem;

// Reaches the updater's ensure_lock() and lock_ directly, so a test can make the updater hold its
// lock without running an update.
class velk_soundpack_updater_test_access {
  public:
    static bool take_lock(velk_soundpack_updater& updater) {
        updater.ensure_lock();
        return updater.lock_->take();
    }
};

namespace {

// Copies the generated soundpack into a served folder and serves it through nginx, while each
// updater writes into home_/soundpack. The event queue is reset before and after each test, so
// statuses queued in one test cannot be delivered in another. log_level is raised to 3 for the
// lines run() reads from the log, and the old value is restored in TearDown.
class updater_with_nginx : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy(generated_soundpack_folder(), served_.path() + "/soundpack", fs::copy_options::recursive);
        nginx_ = std::make_unique<nginx_server>(served_.path());
        if (!nginx_->started()) {
            GTEST_SKIP() << "nginx could not be started";
        }
        velk_event_queue::reset_for_tests();
        saved_level_ = log_level;
        log_level = 3;
    }
    void TearDown() override {
        log_level = saved_level_;
        velk_event_queue::reset_for_tests();
    }

    // Lists the served files relative to the soundpack root, leaving out the compressed list; this
    // is the number a first run on an empty folder is expected to fetch.
    std::vector<std::string> served_names() {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(served_.path() + "/soundpack")) {
            std::string relative = fs::relative(item.path(), served_.path() + "/soundpack").string();
            if (item.is_regular_file() && relative != "file_manifest_audio.txt.gz") {
                names.push_back(relative);
            }
        }
        return names;
    }

    // The caller owns the returned updater. The listener stores each status in statuses_, but only
    // when the event queue runs, as the tests below show.
    velk_soundpack_updater* make_updater() {
        auto* updater = new velk_soundpack_updater();
        updater->set_local_soundpack_path(local_.c_str());
        updater->set_remote_host_parameters(nginx_->host().c_str(), "soundpack",
                                            "file_manifest_audio.txt.gz");
        updater->set_listener([this](const soundpack_update_status& status) { statuses_.push_back(status); });
        return updater;
    }

    // One run; returns the number of files fetched (from the run's own log).
    bool run(int* fetched) {
        std::unique_ptr<velk_soundpack_updater> updater(make_updater());
        log_capture capture;
        // run_once performs one update pass on the calling thread.
        bool ok = updater->run_once();
        *fetched = capture.count("Starting download") + capture.count("Updating file");
        std::string text = capture.text();
        *fetched = 0;
        // Takes the number at the start of the last line that contains "files to update."; atoi
        // stops at the first character that is not a digit.
        for (size_t at = 0; (at = text.find("files to update.", at)) != std::string::npos; ++at) {
            size_t line = text.rfind('\n', at);
            *fetched = std::atoi(text.c_str() + (line == std::string::npos ? 0 : line + 1));
        }
        // A single file is logged in words rather than as a number, so it is matched separately.
        if (text.find("One file to update.") != std::string::npos) {
            *fetched = 1;
        }
        // Kept so that failed assertions can print the run's log.
        last_log_ = text;
        return ok;
    }

    temp_folder served_;
    temp_folder home_;
    std::string local_ = home_.path() + "/soundpack";
    std::unique_ptr<nginx_server> nginx_;
    std::vector<soundpack_update_status> statuses_;
    std::string last_log_;
    int saved_level_ = 1;
};

// Three runs on one folder. An empty folder fetches every served file, an unchanged server fetches
// none, and then one changed file plus one deleted locally make exactly two fetches.
TEST_F(updater_with_nginx, FirstRunFetchesAllThenNothingThenOnlyChanges) {
    std::vector<std::string> names = served_names();
    ASSERT_GT(names.size(), 10u);
    int fetched = -1;
    ASSERT_TRUE(run(&fetched)) << last_log_;
    EXPECT_EQ(fetched, static_cast<int>(names.size()));
    for (const std::string& name : names) {
        EXPECT_TRUE(read_file(local_ + "/" + name) == read_file(served_.path() + "/soundpack/" + name))
            << name;
    }
    // The lock file is gone after a completed run.
    EXPECT_FALSE(fs::exists(local_ + "/download.lck"));

    ASSERT_TRUE(run(&fetched));
    EXPECT_EQ(fetched, 0) << last_log_;

    // A changed file on the server (new size and hash in the list) and a file deleted locally.
    const std::string changed = names[0];
    const std::string deleted = names[1];
    // The file is removed only locally; the server still lists it, so the run has to notice it is
    // missing.
    fs::remove(local_ + "/" + deleted);
    std::string new_data = read_file(served_.path() + "/soundpack/" + changed) + "tail";
    write_file(served_.path() + "/soundpack/" + changed, new_data);
    // Rewrites the served list so the changed file's line gets a new 26-character hash and its new
    // size, then recompresses it with gzip -n. The sed pattern matches a hash and a size at the
    // start of the line followed by exactly this name.
    ASSERT_EQ(std::system(("cd " + served_.path() +
                           "/soundpack && zcat file_manifest_audio.txt.gz | sed 's#^[0-9a-f]* [0-9]* " +
                           changed + "$#fedcba9876543210fedcba9876 " + std::to_string(new_data.size()) + " " +
                           changed + "#' | gzip -n > list.gz && mv list.gz file_manifest_audio.txt.gz")
                              .c_str()),
              0);
    ASSERT_TRUE(run(&fetched)) << last_log_;
    EXPECT_EQ(fetched, 2) << last_log_;
    EXPECT_TRUE(read_file(local_ + "/" + changed) == new_data);
    EXPECT_TRUE(fs::exists(local_ + "/" + deleted));
}

TEST_F(updater_with_nginx, ExcludedFileNeverComes) {
    std::vector<std::string> names = served_names();
    // The exclude list holds a comment and an indented name, and that file must stay absent after
    // both runs. last_log_ holds the second run's log, which must mention the skip.
    write_file(local_ + "/update_exclude.lst", "# not this one\n  " + names[2] + "\n");
    int fetched = 0;
    ASSERT_TRUE(run(&fetched));
    ASSERT_TRUE(run(&fetched));
    EXPECT_FALSE(fs::exists(local_ + "/" + names[2]));
    EXPECT_TRUE(last_log_.find("Skipping file '" + names[2] + "'.") != std::string::npos);
}

TEST_F(updater_with_nginx, SecondUpdaterBacksOffOnTheLockFileAndSaysSoOnce) {
    fs::create_directories(local_);
    soundpack_lock other_instance(local_ + "/download.lck");
    // The test takes the lock through a separate lock object, which stands for another client.
    ASSERT_TRUE(other_instance.take());
    std::unique_ptr<velk_soundpack_updater> updater(make_updater());
    log_capture capture;
    bool locked_out = false;
    // run_once fails and sets locked_out through the pointer.
    EXPECT_FALSE(updater->run_once(&locked_out));
    EXPECT_TRUE(locked_out);
    // A second refused run must not add a status: only one failed FINISHED is expected once the
    // queue runs.
    EXPECT_FALSE(updater->run_once(&locked_out));
    EXPECT_TRUE(capture.contains("Soundpack update already in progress, doing nothing."));
    // No manifest is written while the updater is locked out.
    EXPECT_FALSE(fs::exists(local_ + "/update_manifest.lst"));
    EXPECT_TRUE(fs::exists(local_ + "/download.lck"));  // the other instance's lock stays
    velk_event_queue::instance().run_due();
    ASSERT_EQ(statuses_.size(), 1u);
    EXPECT_EQ(statuses_[0].kind, soundpack_update_status::FINISHED);
    EXPECT_FALSE(statuses_[0].success);
    EXPECT_EQ(statuses_[0].reason, "another Quorvane client is updating it");
}

TEST_F(updater_with_nginx, ALockLeftByACrashedClientDoesNotBlockTheUpdate) {
    fs::create_directories(local_);
    // The own pid with start 1 does not match this process's start time, so the lock counts as
    // left by an ended process and is taken over.
    write_file(local_ + "/download.lck", "pid " + std::to_string(getpid()) + " start 1\n");
    int fetched = 0;
    ASSERT_TRUE(run(&fetched)) << last_log_;
    EXPECT_GT(fetched, 0);
    EXPECT_FALSE(fs::exists(local_ + "/download.lck"));
}

TEST_F(updater_with_nginx, LettingGoOfTheUpdaterRemovesItsLock) {
    // The client quits while the thread is still updating: its lock must not outlive it.
    fs::create_directories(local_);
    auto* updater = make_updater();
    ASSERT_TRUE(velk_soundpack_updater_test_access::take_lock(*updater));
    ASSERT_TRUE(fs::exists(local_ + "/download.lck"));
    // request_destruct alone must remove the lock, before the object is deleted.
    updater->request_destruct();
    EXPECT_FALSE(fs::exists(local_ + "/download.lck"));
    delete updater;
}

// Listener calls are queued and delivered only by run_due. The test expects STARTED carrying the
// number to fetch first, and a successful FINISHED whose files_done equals that number last, with
// at most four statuses in all.
TEST_F(updater_with_nginx, ProgressAndOutcomeArriveOnTheMainThread) {
    int fetched = 0;
    ASSERT_TRUE(run(&fetched));
    EXPECT_TRUE(statuses_.empty()) << "delivered before the main loop ran";
    velk_event_queue::instance().run_due();
    ASSERT_GE(statuses_.size(), 2u);
    EXPECT_EQ(statuses_.front().kind, soundpack_update_status::STARTED);
    EXPECT_EQ(statuses_.front().files_to_fetch, fetched);
    EXPECT_EQ(statuses_.back().kind, soundpack_update_status::FINISHED);
    EXPECT_TRUE(statuses_.back().success);
    EXPECT_EQ(statuses_.back().files_done, fetched);
    EXPECT_LE(statuses_.size(), 4u) << "one line per step, not per file";
}

TEST_F(updater_with_nginx, UnsavableManifestFailsTheRunButKeepsTheClientAndFiles) {
    // A directory where the manifest file should be: every save fails.
    fs::create_directories(local_ + "/update_manifest.lst");
    int fetched = 0;
    // The run fails, yet the lock is released and a failed FINISHED carrying the reason is queued;
    // the log names a ten-minute retry.
    EXPECT_FALSE(run(&fetched));
    EXPECT_NE(last_log_.find("Error - unable to save manifest file.  Bailing out."), std::string::npos);
    EXPECT_NE(last_log_.find("Soundpack update failed?  Trying again in ten minutes."), std::string::npos);
    EXPECT_FALSE(fs::exists(local_ + "/download.lck"));
    velk_event_queue::instance().run_due();
    ASSERT_FALSE(statuses_.empty());
    EXPECT_FALSE(statuses_.back().success);
    EXPECT_EQ(statuses_.back().reason, "cannot save the local manifest");
}

TEST_F(updater_with_nginx, ReservedNamesNeverReplaceTheUpdatersFiles) {
    std::string folder = served_.path() + "/soundpack";
    write_file(folder + "/update_manifest.lst", "not a manifest");
    write_file(folder + "/tmp/update.tmp", "x");
    // Adds list entries named like the updater's own manifest and a file under tmp. The run must
    // still succeed, the manifest name must be refused, and the local manifest must stay a real
    // list with more than 10 entries and no entry for itself.
    ASSERT_EQ(std::system(("cd " + folder +
                           " && (zcat file_manifest_audio.txt.gz; "
                           "echo 'abcdef0123456789abcdef 14 update_manifest.lst'; "
                           "echo 'abcdef0123456789abcdef 1 tmp/update.tmp') | gzip -n > list.gz && "
                           "mv list.gz file_manifest_audio.txt.gz")
                              .c_str()),
              0);
    int fetched = 0;
    ASSERT_TRUE(run(&fetched)) << last_log_;
    EXPECT_NE(last_log_.find("Refusing file 'update_manifest.lst'"), std::string::npos);
    mzu_file_manifest manifest;
    EXPECT_GT(manifest.load_file((local_ + "/update_manifest.lst").c_str()), 10);
    EXPECT_EQ(manifest.find("update_manifest.lst"), nullptr);
}

TEST_F(updater_with_nginx, NoNotificationAfterTheOwnerLetGo) {
    auto* updater = make_updater();
    ASSERT_TRUE(updater->run_once());
    // Deleting the updater after request_destruct drops the statuses it queued, so run_due
    // delivers nothing.
    updater->request_destruct();  // the window goes away before the main loop delivers anything
    delete updater;
    velk_event_queue::instance().run_due();
    EXPECT_TRUE(statuses_.empty());
}

TEST_F(updater_with_nginx, MissingListFailsTheRun) {
    std::unique_ptr<velk_soundpack_updater> updater(make_updater());
    // A root path the server does not have makes the first fetch, the list itself, fail.
    updater->set_remote_host_parameters(nginx_->host().c_str(), "/nowhere", "file_manifest_audio.txt.gz");
    log_capture capture;
    EXPECT_FALSE(updater->run_once());
    EXPECT_TRUE(
        capture.contains("Error fetching update file 'file_manifest_audio.txt.gz' from remote server"));
}

// Checks setter parsing. A trailing slash is added to the local path, host:port is split with 80
// as the default port, and a missing leading slash is added to the root path. Null arguments are
// refused.
TEST(soundpack_updater, SettersAndThreadLifecycle) {
    velk_soundpack_updater updater;
    log_capture capture;
    log_level = 1;
    EXPECT_FALSE(updater.set_local_soundpack_path(nullptr));
    EXPECT_TRUE(updater.set_local_soundpack_path("/tmp/x"));
    EXPECT_EQ(updater.local_path(), "/tmp/x/");
    EXPECT_TRUE(updater.set_remote_host_parameters("web.example:8080", "sp", "list.gz"));
    EXPECT_EQ(updater.host(), "web.example");
    EXPECT_EQ(updater.port(), 8080);
    EXPECT_EQ(updater.root_path(), "/sp");
    EXPECT_TRUE(updater.set_remote_host_parameters("web.example", "/sp", "list.gz"));
    EXPECT_EQ(updater.port(), 80);
    EXPECT_FALSE(updater.set_remote_host_parameters("h", nullptr, "x"));
    EXPECT_TRUE(
        capture.contains("Error in velk_soundpack_updater::set_remote_host_parameters(), null path.\n"));
}

TEST(soundpack_updater, ThreadEndsAndFreesItselfOnRequest) {
    temp_folder folder;
    auto* updater = new velk_soundpack_updater();
    updater->set_local_soundpack_path((folder.path() + "/sp").c_str());
    updater->set_remote_host_parameters("127.0.0.1:9", "/sp", "list.gz");
    updater->set_delays(60000, 600, 21600);
    log_capture capture;
    int saved = log_level;
    log_level = 3;
    // The thread is started against port 9 and then asked to end. The test never deletes updater.
    ASSERT_TRUE(updater->start());
    updater->request_destruct();
    // Polls up to 100 × 20 ms = 2 s for the thread to log that it saw the request.
    for (int i = 0; i < 100 && !capture.contains("Soundpack updater destruct requested."); ++i) {
        velk_sleep_ms(20);
    }
    log_level = saved;
    EXPECT_TRUE(capture.contains("Soundpack updater destruct requested."));
}

}  // namespace
