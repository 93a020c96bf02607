/*
 * Finds, creates and checks the per-user configuration directory, keeps it in file-scope state and
 * makes it the working directory. find_roaming_base chooses the parent folder from the
 * environment. velk_client_set_up_config_directory appends the name and proves the result writable
 * with a probe file. velk_client_cd_to_config_directory then changes into it, remembers the first
 * working directory and sweeps stale save temporaries once. The getters return null until their
 * state is set, and the test reset, registered during static initialisation, clears all of it.
 */
#include "config/config_directory.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "config/safe_file_save.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/string_buffer.h"
#include "foundation/test_resets.h"
#include "platform/env.h"
#include "platform/fs.h"

namespace {

// Meaningful only while config_directory_set is true; a later successful set-up replaces it.
std::string config_directory_path;
bool config_directory_set = false;
std::string original_working_directory;
bool original_working_directory_set = false;
// Keeps the sweep of stale save files to one per process (until a test reset), however often the
// working directory is changed.
bool stale_save_files_removed = false;

// Far longer than any save takes, so only a save that will never finish loses its file.
constexpr int stale_save_file_age_seconds = 300;

// Messages go to the configuration-directory module unless a caller passes another, as the
// writability check does with MODULE_CORE.
void notify(const std::string& text, int flags, int module = MODULE_CLIENT_CONFIGDIR) {
    library_code_notify(text.c_str(), flags, module);
}

// An empty variable counts as unset, so the search moves on to the next candidate.
bool getenv_nonempty(const char* name, std::string* value) {
    return platform_getenv(name, value) && !value->empty();
}

// The roaming folder the directory lives in, or false when the environment names none.
bool find_roaming_base(std::string* base) {
    if (getenv_nonempty("APPDATA", base)) {
        return true;
    }
    // Example: USERPROFILE "C:/Users/a" gives the base "C:/Users/a/AppData/Roaming".
    if (getenv_nonempty("USERPROFILE", base)) {
        notify(
            "Warning in velk_client_set_up_config_directory(), no %APPDATA% environment variable, "
            "attempting to use %USERPROFILE% instead.",
            NOTIFY_SANITY);
        *base += "/AppData/Roaming";
        return true;
    }
    // Not a Windows environment: the platform's own roaming folder, which is the normal case here
    // and so only worth an info line.
    if (!getenv_nonempty("XDG_CONFIG_HOME", base)) {
        if (!getenv_nonempty("HOME", base)) {
            return false;
        }
        *base += "/.config";
    }
    notify(
        "velk_client_set_up_config_directory() - no %APPDATA% or %USERPROFILE% environment variables, "
        "using the roaming folder '" +
            *base + "'",
        NOTIFY_INFO);
    return true;
}

}  // namespace

bool velk_create_and_check_writeable_directory(const char* path, int mode, string_buffer* error) {
    if (path == nullptr) {
        notify("Error in velk_create_and_check_writeable_directory(), NULL path.", NOTIFY_SANITY,
               MODULE_CORE);
        return false;
    }
    // An empty path skips the directory creation and goes straight to the probe.
    if (path[0] != '\0') {
        // Example: "base/name" is handed to velk_recursive_mkdir as "base/name/".
        std::string with_separator = std::string(path) + "/";
        if (!velk_recursive_mkdir(with_separator.c_str(), mode, error)) {
            return false;
        }
    }
    // Writability is proved by creating a real file, "<path>/xx" plus six random characters and
    // ".qqq", so a clash with an existing file is unlikely; only its creation counts, and it is
    // removed at once.
    string_buffer probe;
    probe.append(path);
    probe.append("/xx");
    velk_random().base32_text(probe, 6);
    probe.append(".qqq");
    FILE* file = fopen(probe.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) {
            error->append(probe.c_str());
        }
        return false;
    }
    fclose(file);
    // The removal's result is ignored: a probe that stays behind does not fail the check.
    platform_remove(probe.c_str());
    return true;
}

bool velk_client_set_up_config_directory(const char* name) {
    if (name == nullptr) {
        return false;
    }
    // A second set-up is reported but not refused: it runs in full and, when it succeeds, replaces
    // the remembered path.
    if (config_directory_set) {
        notify(
            "Error in velk_client_set_up_config_directory(), attempt to change config directory path after "
            "initial configuration.",
            NOTIFY_SANITY);
        notify("Old path '" + config_directory_path + "', new base name '" + name + "'", NOTIFY_INFO);
    }
    std::string base;
    if (!find_roaming_base(&base)) {
        notify(
            "Error in velk_client_set_up_config_directory(), no %APPDATA% or %USERPROFILE% environment "
            "variables, cannot continue.",
            NOTIFY_SANITY);
        return false;
    }
    std::string path = base + "/" + name;
    // Mode 0700 keeps the directory to its owner; the probe's name is not wanted here, so no error
    // buffer is passed.
    bool ok = velk_create_and_check_writeable_directory(path.c_str(), 0700, nullptr);
    notify("Checking config directory: " + path + (ok ? "" : " [FAIL]"), NOTIFY_INFO);
    if (!ok) {
        notify(std::string("Warning in velk_client_set_up_config_directory(), unable to create '") + name +
                   "' directory?",
               NOTIFY_FERR);
        return false;
    }
    // The path and flag change only after the check passed, so a failed call leaves an earlier
    // directory in place.
    config_directory_path = path;
    config_directory_set = true;
    notify("velk_client_set_up_config_directory() - got final config directory '" + path + "'", NOTIFY_INFO);
    return true;
}

bool velk_client_cd_to_config_directory(const char* name, string_buffer* error) {
    if (!velk_client_set_up_config_directory(name)) {
        if (error != nullptr) {
            error->append("unable to get at system config directory");
        }
        return false;
    }
    // Recorded only by the first getcwd that succeeds: after the chdir below the working directory
    // is the configuration directory itself, which must not replace the original. A failed getcwd
    // is tried again on the next call.
    if (!original_working_directory_set && platform_getcwd(&original_working_directory)) {
        original_working_directory_set = true;
    }
    // Cleared so the switch below reads only what the failed chdir set, and a failure that sets
    // nothing reaches the default case.
    errno = 0;
    if (platform_chdir(config_directory_path.c_str())) {
        if (!stale_save_files_removed) {
            // The flag is set before the sweep, so even a sweep that removes nothing is not
            // repeated.
            stale_save_files_removed = true;
            velk_client_remove_stale_save_files();
        }
        return true;
    }
    switch (errno) {
        case EACCES:
            notify("Error in velk_client_cd_to_config_directory(), failed due to access permissions.",
                   NOTIFY_SANITY);
            break;
        case ENOTDIR:
            notify("Error in velk_client_cd_to_config_directory(), target path is not a directory.",
                   NOTIFY_SANITY);
            break;
        case ENOENT:
            notify("Error in velk_client_cd_to_config_directory(), target path does not exist.",
                   NOTIFY_SANITY);
            break;
        default:
            break;
    }
    // Every failure, whatever its errno, gives the caller the same short reason.
    if (error != nullptr) {
        error->append("unable to access / cd to config working directory");
    }
    return false;
}

int velk_client_remove_stale_save_files() {
    if (!config_directory_set) {
        return 0;
    }
    // Three sweeps with the same five-minute age limit; a missing "char_configs" folder simply
    // adds 0, because a sweep ends quietly on a folder it cannot list.
    return velk_safe_file_save::remove_stale_temporaries(config_directory_path, ".cfg",
                                                         stale_save_file_age_seconds) +
           velk_safe_file_save::remove_stale_temporaries(config_directory_path + "/char_configs", ".cfg",
                                                         stale_save_file_age_seconds) +
           velk_safe_file_save::remove_stale_temporaries(config_directory_path + "/char_configs",
                                                         ".automation", stale_save_file_age_seconds);
}

const char* velk_client_config_directory_path() {
    // The pointer is into the remembered string, so it stays valid only until a later set-up or
    // test reset changes that string.
    return config_directory_set ? config_directory_path.c_str() : nullptr;
}

const char* velk_client_original_working_directory() {
    return original_working_directory_set ? original_working_directory.c_str() : nullptr;
}

void velk_client_config_directory_reset_for_tests() {
    config_directory_path.clear();
    config_directory_set = false;
    original_working_directory.clear();
    original_working_directory_set = false;
    stale_save_files_removed = false;
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// The bool exists only so that the registration runs during static initialisation.
[[maybe_unused]] const bool config_directory_reset_registered = register_reset_for_tests(
    reset_layer::config, "config_directory", &velk_client_config_directory_reset_for_tests);
}  // namespace
