#pragma once
// One update run: compares the server's file list with the local manifest, downloads every file that
// is new or changed into a temporary file, moves it into place and records it. The manifest is saved
// at least every 10 seconds while files arrive and at the end, so an interrupted run keeps what it
// installed. All paths come from the caller.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "updater/mzu_file_manifest.h"

class file_updater {
  public:
    enum update_result : int {
        UPDATE_OK = 0,
        UPDATE_NO_TEMPORARY_FILE = 1,
        UPDATE_NO_DESTINATION = 2,
        UPDATE_NO_MANIFEST = 3,
        UPDATE_FETCH_FAILED = 4,
        UPDATE_UNWRITABLE = 5,
        UPDATE_MANIFEST_SAVE_FAILED = 6,
    };

    struct callbacks {
        std::function<void(const char* text)> message;
        std::function<void(int64_t received, int64_t expected)> file_progress;
        std::function<void(double received, double total)> overall_progress;
        std::function<bool(const std::string& name)> filter;  // false vetoes a download
        std::function<void(int files, double bytes)> download_list_ready;
    };

    void set_callbacks(callbacks c) { callbacks_ = std::move(c); }
    void set_verbose(bool verbose) { verbose_ = verbose; }
    void set_manifest_path(const std::string& path) { manifest_path_ = path; }
    void set_temporary_file(const std::string& path) { temporary_file_ = path; }
    void set_destination(const std::string& path) { destination_ = path; }
    void set_port(int port) { port_ = port; }

    // False when the manifest cannot be loaded (the run goes on with an empty one).
    bool load_manifest(const std::string& path);
    int load_ignore_list(const std::string& path);
    int update(const std::string& host, const std::string& root_path, const std::string& list_name);

    int remote_records() const { return remote_records_; }
    int files_to_update() const { return files_to_update_; }
    int files_updated() const { return files_updated_; }
    int failed_downloads() const { return failed_downloads_; }
    int other_failures() const { return other_failures_; }
    int skipped() const { return skipped_; }
    const mzu_file_manifest& manifest() const { return local_; }

  private:
    void report(const std::string& text);
    bool download_list(const std::string& host, const std::string& root_path, const mzu_file_manifest& remote,
                       const std::set<std::string>& wanted);
    bool install_file(const std::string& host, const std::string& root_path, const mzu_manifest_entry& entry);
    void on_file_progress(int64_t received, int64_t expected);
    bool periodic_save();
    bool save_manifest();

    callbacks callbacks_;
    bool verbose_ = false;
    int port_ = 80;
    std::string manifest_path_;
    std::string temporary_file_;
    std::string destination_;
    std::set<std::string> ignore_;
    mzu_file_manifest local_;

    int remote_records_ = 0;
    int files_to_update_ = 0;
    int files_updated_ = 0;
    int failed_downloads_ = 0;
    int other_failures_ = 0;
    int skipped_ = 0;
    double total_bytes_ = 0;
    double completed_bytes_ = 0;
    double current_file_bytes_ = 0;
    bool manifest_dirty_ = false;
    bool save_failed_ = false;
    uint64_t last_manifest_save_ = 0;
};
