// One update run of the soundpack updater and its notifications to the player.
#include <cstdio>

#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "platform/time.h"
#include "updater/file_updater.h"
#include "updater/velk_soundpack_updater.h"

namespace {

constexpr uint64_t progress_interval_ms = 2000;  // the player's line changes at most this often

// Probes write access by creating, and truncating, the very file the downloads will use.
bool temporary_file_creatable(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

// The listener is copied under the mutex and called later on the user-interface thread, so the
// mutex is never held while the listener runs.
void velk_soundpack_updater::post_status(const soundpack_update_status& status) {
    soundpack_update_listener listener;
    {
        velk_mutex_lock guard(listener_mutex_);
        listener = listener_;
    }
    if (!listener) {
        return;
    }
    std::shared_ptr<std::atomic<bool>> alive = listener_alive_;
    // The posted call carries its own copies of the listener, the status and the shared alive
    // flag. It stays valid even after the updater has freed itself.
    velk_post_event([listener, status, alive]() {
        if (alive->load()) {
            listener(status);
        }
    });
}

void velk_soundpack_updater::report_overall_progress(double received, double total) {
    // A total of zero or less counts as 1 so the percentage never divides by zero.
    if (total <= 0) {
        total = 1;
    }
    int64_t second = platform_wall_seconds();
    // The console line is printed at most once per wall-clock second, and not in verbose mode,
    // where file_progress prints dots instead.
    if (!verbose_ && second != last_progress_second_ && log_level > 2) {
        log_printf("Soundpack %5.1f%% complete.\n", received * 100 / total);
    }
    last_progress_second_ = second;
    // A long download keeps its lock young, so that no other instance takes it over.
    if (lock_) {
        lock_->refresh();
    }
    uint64_t now = get_time_ms();
    // last_status_ms_ is also set when the download list is posted, so the first PROGRESS comes no
    // sooner than two seconds after STARTED. For example, received 30 of total 120 posts 25
    // percent.
    if (now - last_status_ms_ >= progress_interval_ms) {
        last_status_ms_ = now;
        soundpack_update_status status;
        status.kind = soundpack_update_status::PROGRESS;
        status.percent = static_cast<int>(received * 100 / total);
        post_status(status);
    }
}

bool velk_soundpack_updater::run_update() {
    // destination is the soundpack folder itself. The manifest, ignore list and temporary file
    // live inside it.
    std::string destination = local_path_.substr(0, local_path_.size() - 1);
    std::string manifest = local_path_ + "update_manifest.lst";
    std::string ignore = local_path_ + "update_exclude.lst";
    std::string temporary = local_path_ + "tmp/update.tmp";
    bool trace = log_level > 2;
    if (verbose_ && trace) {
        log_printf(
            "Filesystem updater -------\nServer name:       %s\nRoot path:         %s\n"
            "Remote file list:  %s\nDestination path:  %s\nLocal manifest:    %s\n"
            "Local ignore list: %s\nTemporary file:    %s\n",
            host_.c_str(), root_path_.c_str(), manifest_name_.c_str(), destination.c_str(), manifest.c_str(),
            ignore.c_str(), temporary.c_str());
    }
    soundpack_update_status outcome;
    outcome.kind = soundpack_update_status::FINISHED;
    if (!velk_recursive_mkdir(destination.c_str(), 0700, nullptr)) {
        if (trace) {
            log_printf("Unable to access destination directory '%s', aborting update.\n",
                       destination.c_str());
        }
        outcome.reason = "cannot write the soundpack folder";
        post_status(outcome);
        return false;
    }
    // The tmp folder must exist and the temporary file must be writable before any download
    // starts. Otherwise the run fails early with its own reason.
    if (!velk_recursive_mkdir((local_path_ + "tmp").c_str(), 0700, nullptr) ||
        !temporary_file_creatable(temporary)) {
        if (trace) {
            log_printf("Unable to access temporary download file '%s', aborting update.\n",
                       temporary.c_str());
        }
        outcome.reason = "cannot write the temporary file";
        post_status(outcome);
        return false;
    }
    file_updater updater;
    updater.set_verbose(verbose_);
    updater.set_port(port_);
    updater.set_manifest_path(manifest);
    updater.set_temporary_file(temporary);
    updater.set_destination(destination);
    file_updater::callbacks callbacks;
    callbacks.message = [trace](const char* text) {
        if (trace) {
            log_printf("%s\n", text);
        }
    };
    callbacks.file_progress = [this, trace](int64_t received, int64_t expected) {
        if (verbose_ && trace) {
            // One dot is printed per progress call, and a line end once the file is complete with
            // a known length.
            log_write(received >= expected && expected >= 0 ? ".\n" : ".");
        }
    };
    callbacks.overall_progress = [this](double received, double total) {
        report_overall_progress(received, total);
    };
    // STARTED is posted only when at least one file needs fetching, so an up-to-date soundpack
    // shows no start notice.
    callbacks.download_list_ready = [this](int files, double bytes) {
        if (files > 0) {
            soundpack_update_status status;
            status.kind = soundpack_update_status::STARTED;
            status.files_to_fetch = files;
            status.bytes_to_fetch = bytes;
            last_status_ms_ = get_time_ms();
            post_status(status);
        }
    };
    updater.set_callbacks(callbacks);
    // A missing or unreadable local manifest does not stop the run. The update goes on from an
    // empty one.
    if (!updater.load_manifest(manifest) && trace) {
        log_printf("Error loading manifest file '%s', creating new.\n", manifest.c_str());
    }
    updater.load_ignore_list(ignore);
    int result = updater.update(host_, root_path_, manifest_name_);
    outcome.files_to_fetch = updater.files_to_update();
    outcome.files_done = updater.files_updated();
    // Failed downloads and other failures are reported as one count.
    outcome.files_failed = updater.failed_downloads() + updater.other_failures();
    outcome.percent = 100;
    if (result != file_updater::UPDATE_OK) {
        // Any result other than a fetch failure or a manifest save failure is reported as a folder
        // write problem.
        outcome.reason = result == file_updater::UPDATE_FETCH_FAILED ? "cannot fetch the file list"
                         : result == file_updater::UPDATE_MANIFEST_SAVE_FAILED
                             ? "cannot save the local manifest"
                             : "cannot write the soundpack folder";
        post_status(outcome);
        return false;
    }
    if (updater.files_to_update() > 0 && trace) {
        log_printf("%d/%d files successfully updated.\n", updater.files_updated(), updater.files_to_update());
    }
    // The run counts as a success even when some files failed. Those failures appear only in
    // files_failed.
    outcome.success = true;
    post_status(outcome);
    return true;
}
