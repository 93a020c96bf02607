/*
 * Tests how the client finds, creates and enters its configuration directory from the
 * roaming-folder environment variables. environment_guard records APPDATA, USERPROFILE,
 * XDG_CONFIG_HOME and HOME when it is built and lets a test leave exactly one of them set. It
 * restores all four when it is destroyed. Each test runs on config_test's temporary root and
 * captures the log, so it can check both the resulting path and the exact reports. The cases cover
 * the fallback order, failure with no variable set, a repeated set-up, the change of working
 * directory, removal of leftovers from interrupted saves, and directories that cannot be made or
 * written.
 */
#include "config/config_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/log_capture.h"
#include "foundation/string_buffer.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "tests/config/config_test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back afterwards.
class environment_guard {
  public:
    // Records every watched variable, set or not, before a test touches it, so the destructor can
    // tell a value to put back from a variable to remove.
    environment_guard() {
        for (const char* name : names) {
            std::string value;
            bool set = platform_getenv(name, &value);
            saved_.push_back({name, set, value});
        }
    }
    // Set variables get their old value back. Variables that were unset are removed again, even if
    // the test set them.
    ~environment_guard() {
        for (const auto& entry : saved_) {
            if (entry.set) {
                platform_setenv(entry.name, entry.value.c_str());
            } else {
                platform_unsetenv(entry.name);
            }
        }
    }
    // Clears all four watched variables, then sets only the named one. A null name leaves none
    // set, which is how the no-roaming-folder test runs.
    void only(const char* name, const std::string& value) {
        for (const char* n : names) {
            platform_unsetenv(n);
        }
        if (name != nullptr) {
            platform_setenv(name, value.c_str());
        }
    }

  private:
    // The only variables that are saved, cleared and restored; any other variable the lookup reads
    // is left as the environment has it.
    static constexpr const char* names[] = {"APPDATA", "USERPROFILE", "XDG_CONFIG_HOME", "HOME"};
    struct saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<saved> saved_;
};

using config_directory_test = config_test;

// Returns the permission bits of path, e.g. 0700 for a directory that only its owner may read,
// write and enter.
int mode_of(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return static_cast<int>(info.st_mode & 0777);
}

TEST_F(config_directory_test, is_made_under_each_roaming_folder_in_turn) {
    struct roaming_case {
        const char* variable;
        const char* below;  // the folders between the variable's value and "Quorvane"
        const char* report;
    } cases[] = {
        {"APPDATA", "", ""},
        {"USERPROFILE", "AppData/Roaming/",
         "velk_client_configdir.sanity Warning in velk_client_set_up_config_directory(), no %APPDATA% "
         "environment "
         "variable, attempting to use %USERPROFILE% instead."},
        {"XDG_CONFIG_HOME", "",
         "no %APPDATA% or %USERPROFILE% environment variables, using the roaming folder"},
        {"HOME", ".config/", "no %APPDATA% or %USERPROFILE% environment variables, using the roaming folder"},
    };
    // Each pass clears the recorded directory, gives the variable its own folder under root and
    // unsets the other three. Each row therefore shows one step of the fallback on its own.
    environment_guard environment;
    for (const auto& c : cases) {
        velk_client_config_directory_reset_for_tests();
        fs::path base = root / c.variable;
        fs::create_directories(base);
        environment.only(c.variable, base.string());
        log_capture log;
        ASSERT_TRUE(velk_client_set_up_config_directory("Quorvane")) << c.variable << log.text();
        // USERPROFILE and HOME get subfolders inserted. For example, HOME set to <root>/HOME
        // expects <root>/HOME/.config/Quorvane, while APPDATA and XDG_CONFIG_HOME take Quorvane
        // directly.
        fs::path expected = base / (std::string(c.below) + "Quorvane");
        ASSERT_NE(velk_client_config_directory_path(), nullptr);
        EXPECT_EQ(velk_client_config_directory_path(), expected.string());
        EXPECT_TRUE(fs::is_directory(expected));
        // The created directory must be private to its owner.
        EXPECT_EQ(mode_of(expected), 0700) << c.variable;
        EXPECT_TRUE(log.contains(
            "velk_client_configdir.info Checking config directory: " + expected.string() + "\n"));
        EXPECT_TRUE(
            log.contains("velk_client_configdir.info velk_client_set_up_config_directory() - got final "
                         "config directory '" +
                         expected.string() + "'"));
        // The APPDATA row's report text is empty, so that row looks for no particular warning.
        EXPECT_TRUE(log.contains(c.report)) << log.text();
        // The probe file is gone again.
        EXPECT_TRUE(fs::is_empty(expected));
    }
}

// With none of the four variables set, set-up fails, no path is recorded, and a null base name
// fails as well.
TEST_F(config_directory_test, no_roaming_folder_at_all_fails) {
    environment_guard environment;
    environment.only(nullptr, "");
    log_capture log;
    EXPECT_FALSE(velk_client_set_up_config_directory("Quorvane"));
    EXPECT_EQ(velk_client_config_directory_path(), nullptr);
    EXPECT_TRUE(
        log.contains("velk_client_configdir.sanity Error in velk_client_set_up_config_directory(), no "
                     "%APPDATA% or %USERPROFILE% environment variables, cannot continue."));
    EXPECT_FALSE(velk_client_set_up_config_directory(nullptr));
}

TEST_F(config_directory_test, a_second_set_up_is_reported_and_done_again) {
    set_up_config_directory();
    log_capture log;
    // A second set-up with another base name is logged as an error but still succeeds. It moves
    // the path to <root>/Other and names the old path in the report.
    EXPECT_TRUE(velk_client_set_up_config_directory("Other"));
    EXPECT_TRUE(
        log.contains("Error in velk_client_set_up_config_directory(), attempt to change config directory "
                     "path after initial configuration."));
    EXPECT_TRUE(log.contains("Old path '" + config_directory() + "', new base name 'Other'"));
    EXPECT_EQ(velk_client_config_directory_path(), (root / "Other").string());
}

TEST_F(config_directory_test, cd_makes_it_the_working_directory_and_remembers_the_old_one) {
    std::string before;
    ASSERT_TRUE(platform_getcwd(&before));
    string_buffer error;
    // The first successful change records the working directory it started from.
    ASSERT_TRUE(velk_client_cd_to_config_directory("Quorvane", &error));
    std::string now;
    platform_getcwd(&now);
    // Canonical forms are compared, so different spellings of the same directory still match.
    EXPECT_EQ(fs::canonical(now), fs::canonical(config_directory()));
    ASSERT_NE(velk_client_original_working_directory(), nullptr);
    EXPECT_EQ(velk_client_original_working_directory(), before);
    EXPECT_TRUE(error.empty());
    // A second call keeps the first remembered directory.
    ASSERT_TRUE(velk_client_cd_to_config_directory("Quorvane", &error));
    EXPECT_EQ(velk_client_original_working_directory(), before);
    // Puts the working directory back, so later tests start where this one began rather than
    // inside the test's temporary folder.
    platform_chdir(before.c_str());
}

// A save killed between writing and renaming leaves its temporary file; the first change into the
// directory at start-up removes those of the settings files, and only those.
TEST_F(config_directory_test, start_up_removes_temporary_files_of_interrupted_saves_and_nothing_else) {
    set_up_config_directory();
    const fs::path directory = config_directory();
    const fs::path characters = directory / "char_configs";
    // Each row gives a path, whether the file is made old, and whether start-up must remove it.
    // Removal covers only old files named <settings name>.cfg.<six-character suffix>.tmp in the
    // directory or in char_configs, plus <name>.automation.<six-character suffix>.tmp in
    // char_configs alone. The other rows change one feature at a time: age, folder, a
    // five-character suffix, other suffix characters, upper case, an extra extension, an empty
    // base name, a different file type, or a nested folder.
    struct file_case {
        fs::path path;
        bool old;
        bool removed;
    } cases[] = {
        {directory / "quorvane.cfg.k3v09a.tmp", true, true},
        {characters / "Ann.cfg.0aq7vv.tmp", true, true},
        {characters / "Bob Smith.cfg.abcdef.tmp", true, true},
        {characters / "Ann.automation.a81kq0.tmp", true, true},    // a character's automation file
        {characters / "Ann.automation.a81kq1.tmp", false, false},  // may be another client's save
        {directory / "Ann.automation.a81kq0.tmp", true, false},    // automation files live in char_configs
        {directory / "quorvane.cfg.k3v09b.tmp", false, false},     // may be another client's save
        {directory / "quorvane.cfg", true, false},
        {characters / "Ann.cfg", true, false},
        {directory / "quorvane.cfg.k3v09.tmp", true, false},
        {directory / "quorvane.cfg.k3v0wz.tmp", true, false},
        {directory / "quorvane.cfg.K3V09A.tmp", true, false},
        {directory / "quorvane.cfg.k3v09a.tmp.bak", true, false},
        {directory / ".cfg.abcdef.tmp", true, false},
        {directory / "notes.txt.abcdef.tmp", true, false},
        {directory / "zclient_log.txt", true, false},
        {directory / "soundpack" / "list.cfg.abcdef.tmp", true, false},
        {characters / "Ann" / "x.cfg.abcdef.tmp", true, false},
    };
    // Old files are dated an hour back. Fresh ones stand for a save that may still be under way,
    // and they must stay.
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const file_case& c : cases) {
        write_file(c.path, "<?xml");
        if (c.old) {
            fs::last_write_time(c.path, an_hour_ago);
        }
    }
    // A directory that matches the name pattern and is old must survive too.
    fs::create_directories(directory / "folder.cfg.abcdef.tmp");
    fs::last_write_time(directory / "folder.cfg.abcdef.tmp", an_hour_ago);

    std::string before;
    ASSERT_TRUE(platform_getcwd(&before));
    log_capture log;
    string_buffer error;
    ASSERT_TRUE(velk_client_cd_to_config_directory("Quorvane", &error));
    // The working directory is restored at once; the checks below use absolute paths.
    platform_chdir(before.c_str());

    for (const file_case& c : cases) {
        EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
        if (c.removed) {
            // Each removal must be logged with the file's full path.
            EXPECT_TRUE(log.contains("removed '" + c.path.string() + "', left by an interrupted save"))
                << c.path << "\n"
                << log.text();
        }
    }
    EXPECT_TRUE(fs::is_directory(directory / "folder.cfg.abcdef.tmp"));
}

TEST_F(config_directory_test, a_directory_that_cannot_be_made_fails_with_the_reason) {
    // "APPDATA" names a plain file, so nothing can be created below it.
    write_file(root / "not_a_folder", "x");
    environment_guard environment;
    environment.only("APPDATA", (root / "not_a_folder").string());
    log_capture log;
    string_buffer error;
    EXPECT_FALSE(velk_client_cd_to_config_directory("Quorvane", &error));
    // The caller gets one general message in error, while the log carries the failing path marked
    // [FAIL] and a creation warning.
    EXPECT_STREQ(error.c_str(), "unable to get at system config directory");
    EXPECT_TRUE(log.contains("Checking config directory: " + (root / "not_a_folder" / "Quorvane").string() +
                             " [FAIL]"));
    EXPECT_TRUE(
        log.contains("velk_client_configdir.ferr Warning in velk_client_set_up_config_directory(), unable "
                     "to create 'Quorvane' directory?"));
}

TEST_F(config_directory_test, a_read_only_directory_fails_the_probe) {
    // Root ignores permission bits, so the probe would succeed and the test would show nothing; it
    // is skipped instead.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    fs::create_directories(root / "Quorvane");
    // Mode 0500 lets the owner enter and list the directory but not create the probe file in it.
    chmod((root / "Quorvane").c_str(), 0500);
    string_buffer error;
    EXPECT_FALSE(velk_client_cd_to_config_directory("Quorvane", &error));
    EXPECT_STREQ(error.c_str(), "unable to get at system config directory");
    // Write permission is given back so the temporary folder can be removed after the test.
    chmod((root / "Quorvane").c_str(), 0700);
}

TEST_F(config_directory_test, writeable_check) {
    log_capture log;
    // The error argument may be null, as in this call and the next. A null path is refused with a
    // sanity error.
    EXPECT_FALSE(velk_create_and_check_writeable_directory(nullptr, 0700, nullptr));
    EXPECT_TRUE(
        log.contains("velk_core.sanity Error in velk_create_and_check_writeable_directory(), NULL path."));

    fs::path nested = root / "a" / "b" / "c";
    // Every missing level of a/b/c is created. The probe file is gone afterwards, so the leaf is
    // left empty.
    EXPECT_TRUE(velk_create_and_check_writeable_directory(nested.c_str(), 0700, nullptr));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(fs::is_empty(nested));

    write_file(root / "file", "x");
    string_buffer error;
    // A path that names a plain file cannot become a directory, so the call fails.
    EXPECT_FALSE(velk_create_and_check_writeable_directory((root / "file").c_str(), 0700, &error));
}

}  // namespace
