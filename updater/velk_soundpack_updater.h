#pragma once
// Keeps the local soundpack equal to the web server's manifest from a background thread: shortly
// after start, then every six hours (ten minutes after a failure). A lock file in the soundpack
// directory keeps two client instances from updating it at once.
//
// Lifetime: once started, the updater and its thread live until request_destruct(), after which the
// thread frees the updater itself; the owner must not touch it after that call.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/thread.h"
#include "foundation/soundpack_update_status.h"
#include "updater/soundpack_lock.h"

class velk_soundpack_updater {
  public:
    velk_soundpack_updater() = default;
    // Only for an updater that was never started; a started one frees itself after request_destruct.
    ~velk_soundpack_updater() = default;
    velk_soundpack_updater(const velk_soundpack_updater&) = delete;
    velk_soundpack_updater& operator=(const velk_soundpack_updater&) = delete;

    // Refused while running. A "/" is appended when missing.
    bool set_local_soundpack_path(const char* path);
    // Refused while running. `host` may carry ":port" (default 80); a "/" is put before a root path
    // that lacks one.
    bool set_remote_host_parameters(const char* host, const char* root_path, const char* manifest_name);
    void set_verbose(bool verbose) { verbose_ = verbose; }
    // The player-visible progress and outcome; called on the user-interface thread (posted through
    // the event queue). Set before start.
    void set_listener(soundpack_update_listener listener);
    // Tests: shorter waits than the production 5 s / 600 s / 21600 s.
    void set_delays(int initial_delay_ms, int retry_delay_s, int success_delay_s);

    // Starts the thread ("soundpack updater"); false when already running or the thread cannot start.
    bool start();
    // Ends the thread at its next look (around every sleep); the thread then frees this object.
    // From this call on the listener is never called again, not even by notifications already
    // posted, so its owner may go away right after. User-interface thread.
    void request_destruct();

    // One update run on the calling thread: directory, lock file, update, lock release. True on
    // success; false when it failed or another instance holds the lock (*locked_out then true; the
    // listener hears of the first lock-out only).
    bool run_once(bool* locked_out = nullptr);

    bool running() const { return running_.load(); }
    const std::string& local_path() const { return local_path_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& root_path() const { return root_path_; }
    const std::string& manifest_name() const { return manifest_name_; }

  private:
    static void thread_main(void* self);
    void thread_loop();
    // Sleeps in short steps; false when a destruction request arrived meanwhile.
    bool sleep_unless_destructed(int64_t ms);
    bool run_update();
    void post_status(const soundpack_update_status& status);
    void report_overall_progress(double received, double total);
    void ensure_lock();

    std::atomic<bool> running_{false};
    std::atomic<bool> destruct_requested_{false};
    int64_t last_progress_second_ = -1;
    uint64_t last_status_ms_ = 0;
    int initial_delay_ms_ = 5000;
    int retry_delay_s_ = 600;
    int success_delay_s_ = 21600;
    bool verbose_ = false;
    std::string local_path_;
    std::string host_;
    int port_ = 80;
    std::string root_path_;
    std::string manifest_name_;
    // Made before the thread starts, so that request_destruct can release it from the other thread.
    std::unique_ptr<soundpack_lock> lock_;
    bool lockout_reported_ = false;
    soundpack_update_listener listener_;
    velk_mutex listener_mutex_;
    // Cleared by request_destruct; posted notifications check it on the user-interface thread.
    std::shared_ptr<std::atomic<bool>> listener_alive_ = std::make_shared<std::atomic<bool>>(true);

    friend class velk_soundpack_updater_test_access;
};
