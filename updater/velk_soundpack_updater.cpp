/*
 * Configures the soundpack updater and runs its background thread. The setters are refused while
 * it runs. start marks it running, prepares the lock file object and launches thread_main.
 * thread_loop waits the initial delay, then alternates run_once with the success or retry delay
 * until destruct_requested_ is set, and finally deletes the object. run_once can also run on the
 * caller's thread, taking and releasing the lock file around run_update.
 */
#include "updater/velk_soundpack_updater.h"

#include <cstdio>

#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "platform/fs.h"
#include "updater/file_updater.h"


bool velk_soundpack_updater::set_local_soundpack_path(const char* path) {
    if (running()) {
        log_printf(
            "Error in velk_soundpack_updater::set_local_soundpack_path(), cannot change config while updater "
            "is running.\n");
        return false;
    }
    if (path == nullptr) {
        log_printf("Error in velk_soundpack_updater::set_local_soundpack_path(), null path.\n");
        return false;
    }
    local_path_ = path;
    // An empty path becomes "/". Later code builds file names by plain concatenation and takes the
    // folder name by dropping this last character.
    if (local_path_.empty() || local_path_.back() != '/') {
        local_path_ += '/';
    }
    return true;
}

bool velk_soundpack_updater::set_remote_host_parameters(const char* host, const char* root_path,
                                                        const char* manifest_name) {
    if (running()) {
        log_printf(
            "Error in velk_soundpack_updater::set_remote_host_parameters(), cannot change config while "
            "updater is running.\n");
        return false;
    }
    // The first null argument found, in the order host, root path, manifest name, names the error.
    const char* missing = host == nullptr            ? "hostname"
                          : root_path == nullptr     ? "path"
                          : manifest_name == nullptr ? "manifest filename"
                                                     : nullptr;
    if (missing != nullptr) {
        log_printf("Error in velk_soundpack_updater::set_remote_host_parameters(), null %s.\n", missing);
        return false;
    }
    host_ = host;
    port_ = 80;
    // Only the text after the last colon is read as a port. For example, "host:8080" gives host
    // "host" and port 8080. "host:0" or "host:x" drops the suffix and keeps port 80.
    size_t colon = host_.rfind(':');
    if (colon != std::string::npos) {
        int port = std::atoi(host_.c_str() + colon + 1);
        if (port > 0 && port < 65536) {
            port_ = port;
        }
        host_.resize(colon);
    }
    root_path_ = root_path;
    if (root_path_.empty() || root_path_[0] != '/') {
        root_path_ = "/" + root_path_;
    }
    manifest_name_ = manifest_name;
    return true;
}

void velk_soundpack_updater::set_delays(int initial_delay_ms, int retry_delay_s, int success_delay_s) {
    initial_delay_ms_ = initial_delay_ms;
    retry_delay_s_ = retry_delay_s;
    success_delay_s_ = success_delay_s;
}

bool velk_soundpack_updater::start() {
    if (running()) {
        log_printf("Error in velk_soundpack_updater::start(), this updater is already running.\n");
        return false;
    }
    // running_ is set before the thread starts, so the setters already refuse changes while
    // thread_loop reads the configuration. It is reset if the thread cannot be created.
    running_ = true;
    // The lock object is made on this thread, before the worker exists, so request_destruct can
    // reach lock_ without racing its creation.
    ensure_lock();
    if (!velk_thread_start(thread_main, this)) {
        log_printf("Error in velk_soundpack::start(), unable to create downloader thread.\n");
        running_ = false;
        return false;
    }
    return true;
}

void velk_soundpack_updater::set_listener(soundpack_update_listener listener) {
    velk_mutex_lock guard(listener_mutex_);
    listener_ = std::move(listener);
}

void velk_soundpack_updater::request_destruct() {
    {
        velk_mutex_lock guard(listener_mutex_);
        // Clearing the alive flag under the same mutex that post_status uses to copy the listener
        // means that no notification, queued or new, calls the old listener after this returns.
        listener_ = nullptr;
        listener_alive_->store(false);
    }
    // The worker thread sees this flag within one 200 ms sleep step, or after the current run_once
    // returns.
    destruct_requested_ = true;
    // The owner goes away with its process: a lock left behind would hold off the next run.
    if (lock_)
        lock_->release();
}

void velk_soundpack_updater::ensure_lock() {
    std::string path = local_path_ + "download.lck";
    // The lock object is replaced only when the soundpack path has changed since it was made.
    if (!lock_ || lock_->path() != path)
        lock_ = std::make_unique<soundpack_lock>(path);
}

void velk_soundpack_updater::thread_main(void* self) {
    static_cast<velk_soundpack_updater*>(self)->thread_loop();
}

bool velk_soundpack_updater::sleep_unless_destructed(int64_t ms) {
    while (ms > 0 && !destruct_requested_) {
        // Sleeping in steps of at most 200 ms lets a destruction request end the wait quickly. For
        // example, the default 5000 ms initial delay is 25 steps.
        int step = ms < 200 ? static_cast<int>(ms) : 200;
        velk_sleep_ms(step);
        ms -= step;
    }
    return !destruct_requested_;
}

void velk_soundpack_updater::thread_loop() {
    if (sleep_unless_destructed(initial_delay_ms_)) {
        for (;;) {
            // A failed run, including a lock-out, waits the retry delay (600 s by default). A
            // successful run waits the success delay (21600 s).
            int next_sleep_s = retry_delay_s_;
            if (run_once()) {
                next_sleep_s = success_delay_s_;
            }
            // The flag is checked right after run_once, so a request that arrived during the run
            // ends the loop without starting another sleep.
            if (destruct_requested_ || !sleep_unless_destructed(static_cast<int64_t>(next_sleep_s) * 1000)) {
                break;
            }
        }
    }
    if (log_level > 2) {
        log_printf("Soundpack updater destruct requested.\n");
    }
    // The thread owns the object from request_destruct on. Nothing may touch it after this line.
    delete this;
}

bool velk_soundpack_updater::run_once(bool* locked_out) {
    if (locked_out != nullptr) {
        *locked_out = false;
    }
    // The folder name drops the trailing '/' that set_local_soundpack_path guarantees.
    std::string directory = local_path_.substr(0, local_path_.size() - 1);
    if (!velk_recursive_mkdir(directory.c_str(), 0700, nullptr)) {
        if (log_level > 0) {
            log_printf("Unable to create soundpack directory '%s'.\n", directory.c_str());
        }
        post_status(
            {soundpack_update_status::FINISHED, 0, 0, 0, 0, 0, false, "cannot create the soundpack folder"});
        return false;
    }
    if (!running()) {
        // Only a direct call without a running thread may make or replace the lock here. While the
        // thread runs, lock_ stays the object made in start.
        ensure_lock();
    }
    if (!lock_->take()) {
        if (log_level > 1) {
            log_printf("Soundpack update already in progress, doing nothing.\n");
        }
        if (locked_out != nullptr) {
            *locked_out = true;
        }
        // Once: the next tries come every ten minutes for as long as the other client runs.
        if (!lockout_reported_) {
            lockout_reported_ = true;
            post_status({soundpack_update_status::FINISHED, 0, 0, 0, 0, 0, false,
                         "another Quorvane client is updating it"});
        }
        return false;
    }
    // The lock is released whatever run_update returns, so a failed run never blocks the next try.
    bool ok = run_update();
    lock_->release();
    if (ok) {
        if (log_level > 2) {
            log_printf("Soundpack update success, sleeping %d seconds.\n", success_delay_s_);
        }
    } else if (log_level > 0) {
        log_printf("Soundpack update failed?  Trying again in ten minutes.\n");
    }
    return ok;
}
