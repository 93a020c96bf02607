/*
 * Brings a destination folder up to date with a file list fetched over HTTP. update compares each
 * remote entry with the local manifest from load_manifest. It skips reserved names, names from
 * load_ignore_list and files the filter callback declines. download_list fetches each wanted file
 * into one temporary file, checks its size, renames it into place and records it in the local
 * manifest. The manifest is saved at most every ten seconds while it has unsaved changes, and once
 * at the end; callbacks receive messages, list totals and progress.
 */
#include "updater/file_updater.h"

#include <cstdio>

#include "foundation/clock.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "platform/fs.h"
#include "updater/velk_http_downloader.h"
#include "updater/velk_manifest_stream.h"

namespace {

// Splits at the last '/': "a/b/c.txt" gives "a/b", and a bare name gives "", meaning there is no
// directory to make.
std::string parent_directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool make_parent_directories(const std::string& path) {
    std::string parent = parent_directory(path);
    return parent.empty() || velk_recursive_mkdir(parent.c_str(), 0700, nullptr);
}

// Opening with "wb" empties any existing file of that name, so the temporary file starts empty.
bool file_creatable(const std::string& path) {
    if (!make_parent_directories(path)) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

bool directory_writable(const std::string& directory) {
    // A probe file is created and then removed; only its creation is taken as proof that the
    // folder is writable.
    std::string probe = directory + "/.write_probe";
    if (!file_creatable(probe)) {
        return false;
    }
    platform_remove(probe.c_str());
    return true;
}

// The updater's own files live in the destination folder; a list entry must never replace them.
bool reserved_name(const std::string& name) {
    // "tmp" and anything under "tmp/" are refused as well.
    return name == "download.lck" || name == "update_manifest.lst" || name == "update_exclude.lst" ||
           name == "tmp" || name.compare(0, 4, "tmp/") == 0;
}

std::string format(const char* fmt, double a, double b) {
    string_buffer text;
    text.appendf(fmt, a, b);
    return text.c_str();
}

}  // namespace

// With no message callback set, reports are dropped.
void file_updater::report(const std::string& text) {
    if (callbacks_.message) {
        callbacks_.message(text.c_str());
    }
}

bool file_updater::load_manifest(const std::string& path) {
    // A negative count is a failure: the manifest is emptied, so every file counts as missing.
    int loaded = local_.load_file(path.c_str());
    if (loaded < 0) {
        local_.clear();
        return false;
    }
    if (verbose_) {
        report("Loaded " + std::to_string(loaded) + " entries from current manifest file '" + path + "'.");
    }
    if (loaded > 100) {
        report("Checking " + std::to_string(loaded) + " files for updates...");
    }
    // verify_files returns the number of entries left after checking the destination; fewer than
    // loaded means some were dropped, and those files will count as missing and be fetched.
    int left = local_.verify_files(destination_.c_str());
    if (left != loaded && verbose_) {
        report("Some files were deleted.  Only " + std::to_string(left) + " entries remain.");
    }
    return true;
}

int file_updater::load_ignore_list(const std::string& path) {
    // A missing list file is not an error: there are no exclusions, and the count is 0.
    ignore_.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 0;
    }
    char line[mzu_file_manifest::max_file_line + 1];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text(line);
        // Line ends are trimmed and leading blanks skipped; blank lines and lines starting with
        // '#' are ignored, and trailing blanks stay part of the name.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#') {
            continue;
        }
        ignore_.insert(text.substr(start));
    }
    std::fclose(file);
    if (verbose_) {
        report("Loaded " + std::to_string(ignore_.size()) + " entries from current exclude manifest file '" +
               path + "'.");
    }
    return static_cast<int>(ignore_.size());
}

// The three settings are checked in this order, each with its own code. Single files that fail
// still leave UPDATE_OK; they are counted in failed_downloads_ or other_failures_.
int file_updater::update(const std::string& host, const std::string& root_path,
                         const std::string& list_name) {
    if (manifest_path_.empty()) {
        report("No manifest filename set.");
        return UPDATE_NO_MANIFEST;
    }
    if (temporary_file_.empty()) {
        report("No temporary download filename set.");
        return UPDATE_NO_TEMPORARY_FILE;
    }
    if (destination_.empty()) {
        report("No destination path set to store downloaded files.");
        return UPDATE_NO_DESTINATION;
    }
    mzu_file_manifest remote;
    std::string list_path = root_path + "/" + list_name;
    // A negative record count means the list could not be fetched.
    remote_records_ = http_fetch_remote_manifest_data(host.c_str(), port_, list_path.c_str(), &remote);
    if (remote_records_ < 0) {
        report("Error fetching update file '" + list_name + "' from remote server, aborting update.");
        return UPDATE_FETCH_FAILED;
    }
    if (verbose_) {
        report("Retrieved " + std::to_string(remote_records_) + " records from remote server.");
    }
    std::set<std::string> wanted;
    for (const mzu_manifest_entry& entry : remote.entries()) {
        if (reserved_name(entry.name)) {
            report("Refusing file '" + entry.name + "' - the name is reserved for the updater.");
            ++skipped_;
            continue;
        }
        if (ignore_.count(entry.name) != 0) {
            report("Skipping file '" + entry.name + "'.");
            ++skipped_;
            continue;
        }
        const mzu_manifest_entry* local = local_.find(entry.name);
        // A file that is missing, or differs in size or hash, becomes a candidate; a file matching
        // both is skipped.
        if (local == nullptr) {
            if (verbose_) {
                report("File '" + entry.name + "' missing, should update.");
            }
        } else if (local->size != entry.size || local->hash != entry.hash) {
            if (verbose_) {
                string_buffer text;
                text.appendf("Expected %8lld, ", static_cast<long long>(entry.size));
                report(text.c_str() + entry.hash);
                text.clear();
                text.appendf("Previous %8lld, ", static_cast<long long>(local->size));
                report(text.c_str() + local->hash + " - file '" + entry.name + "'");
            }
        } else {
            continue;
        }
        // The filter callback, when set, has the last say.
        if (!callbacks_.filter || callbacks_.filter(entry.name)) {
            wanted.insert(entry.name);
        }
    }
    files_to_update_ = static_cast<int>(wanted.size());
    if (wanted.empty()) {
        if (verbose_) {
            report("Everything appears to be up to date already.");
        }
        if (callbacks_.download_list_ready) {
            // Called with zeros even when there is nothing to update, so a listener always hears
            // the totals.
            callbacks_.download_list_ready(0, 0);
        }
        return UPDATE_OK;
    }
    report(files_to_update_ == 1 ? std::string("One file to update.")
                                 : std::to_string(files_to_update_) + " files to update.");
    if (!download_list(host, root_path, remote, wanted)) {
        // download_list fails only for an unwritable temporary file or destination, or for a
        // failed manifest save; save_failed_ tells which.
        return save_failed_ ? UPDATE_MANIFEST_SAVE_FAILED : UPDATE_UNWRITABLE;
    }
    return UPDATE_OK;
}

bool file_updater::download_list(const std::string& host, const std::string& root_path,
                                 const mzu_file_manifest& remote, const std::set<std::string>& wanted) {
    if (!file_creatable(temporary_file_)) {
        report("Temporary file unwriteable.");
        return false;
    }
    if (!directory_writable(destination_)) {
        report("Download base path appears to be unwriteable.");
        return false;
    }
    // Sizes are summed as double, the type the progress callbacks receive.
    total_bytes_ = 0;
    for (const mzu_manifest_entry& entry : remote.entries()) {
        if (wanted.count(entry.name) != 0) {
            total_bytes_ += static_cast<double>(entry.size);
        }
    }
    if (callbacks_.download_list_ready) {
        callbacks_.download_list_ready(files_to_update_, total_bytes_);
    }
    // A fresh save clock, so the first periodic save comes no sooner than ten seconds after the
    // list starts.
    manifest_dirty_ = false;
    last_manifest_save_ = get_time_seconds();
    completed_bytes_ = 0;
    for (const mzu_manifest_entry& entry : remote.entries()) {
        if (wanted.count(entry.name) == 0) {
            continue;
        }
        // A failed file is skipped and the rest are still tried; only a failed manifest save ends
        // the list.
        if (!install_file(host, root_path, entry) && save_failed_) {
            return false;
        }
    }
    // A file that was installed has already been renamed away; this removes whatever a failed or
    // refused download left behind.
    platform_remove(temporary_file_.c_str());
    if (manifest_dirty_) {
        if (verbose_) {
            report("Saving file manifest due to completion.");
        }
        if (!save_manifest()) {
            return false;
        }
    }
    return true;
}

bool file_updater::install_file(const std::string& host, const std::string& root_path,
                                const mzu_manifest_entry& entry) {
    std::string local_path = destination_ + "/" + entry.name;
    if (verbose_) {
        report("Updating file '" + entry.name + "'.");
    }
    if (!make_parent_directories(local_path)) {
        report("Unable to update file '" + entry.name + "' - cannot create directory.");
        ++other_failures_;
        return false;
    }
    // A name starting with '/' gets no extra slash: root "/pub" and name "/a.bin" give
    // "/pub/a.bin".
    std::string remote_path = root_path + (entry.name[0] == '/' ? "" : "/") + entry.name;
    if (verbose_) {
        report("Starting download of file '" + remote_path + "'.");
    }
    velk_http_downloader downloader;
    downloader.set_connection(host.c_str(), port_, false);
    // The body is capped at the listed size.
    downloader.set_max_body_bytes(entry.size);
    // The downloader hands this back as self, and the lambda forwards each progress report to
    // on_file_progress.
    downloader.set_progress_callback(
        [](void* self, int64_t received, int64_t expected) {
            static_cast<file_updater*>(self)->on_file_progress(received, expected);
        },
        this);
    current_file_bytes_ = 0;
    int ok = downloader.download(host.c_str(), remote_path.c_str(), temporary_file_.c_str());
    // Counted even when the download fails, so overall progress still moves past a failed file.
    completed_bytes_ += static_cast<double>(entry.size);
    current_file_bytes_ = 0;
    if (verbose_) {
        report(format("Received %10.0f / %10.0f bytes.", completed_bytes_, total_bytes_));
    }
    // Only a result of 1 counts as success.
    if (ok != 1) {
        report("Unable to update file '" + entry.name + "' - download failed.");
        ++failed_downloads_;
        return false;
    }
    // A body that does not match the list would be dropped by the next check of local sizes and
    // fetched again on every run, so it is not installed.
    velk_file_info info;
    if (!velk_filename_get_file_info(temporary_file_.c_str(), &info) || info.size != entry.size) {
        report("Unable to update file '" + entry.name + "' - download size differs from the file list.");
        platform_remove(temporary_file_.c_str());
        ++failed_downloads_;
        return false;
    }
    // The rename replaces the old version in one step, so a reader never finds the file missing.
    if (!platform_rename_replace(temporary_file_.c_str(), local_path.c_str())) {
        report("Unable to update file '" + entry.name + "' - cannot write new version.");
        ++other_failures_;
        return false;
    }
    // The manifest entry changes only after the new file is in place.
    local_.update_entry(entry.name, entry.hash, entry.size);
    ++files_updated_;
    manifest_dirty_ = true;
    // A false result here means only that a manifest save failed.
    return periodic_save();
}

// Runs during the download. An expected value below 0 means the size is unknown. Once received
// reaches expected, the overall figure is left alone, and install_file then adds the file's full
// listed size.
void file_updater::on_file_progress(int64_t received, int64_t expected) {
    if (callbacks_.file_progress) {
        callbacks_.file_progress(received, expected);
    }
    if (expected < 0 || received < expected) {
        current_file_bytes_ = static_cast<double>(received);
        if (callbacks_.overall_progress) {
            callbacks_.overall_progress(completed_bytes_ + current_file_bytes_, total_bytes_);
        }
    }
    // Also saves during long downloads, so files already installed are recorded even if the run is
    // cut off.
    periodic_save();
}

// With no unsaved changes, the ten-second clock restarts. With changes, a save happens once more
// than 10 seconds have passed by get_time_seconds: after a save at 100, nothing happens at 110 and
// a save happens at 110.5. After a failed save it always returns false.
bool file_updater::periodic_save() {
    if (save_failed_) {
        return false;
    }
    if (!manifest_dirty_) {
        last_manifest_save_ = get_time_seconds();
        return true;
    }
    if (get_time_seconds() - last_manifest_save_ <= 10) {
        return true;
    }
    if (verbose_) {
        report("Saving file manifest.");
    }
    return save_manifest();
}

bool file_updater::save_manifest() {
    if (!local_.save_file(manifest_path_.c_str())) {
        // Installed files stay; the run ends as a failure and is tried again later.
        report("Error - unable to save manifest file.  Bailing out.");
        // This flag sticks: every later periodic_save returns false, and download_list stops at
        // the next file.
        save_failed_ = true;
        return false;
    }
    manifest_dirty_ = false;
    last_manifest_save_ = get_time_seconds();
    return true;
}
