/*
 * Saves files by replace-and-rename. open creates a uniquely named temporary beside the target,
 * and the caller writes through the returned FILE*. commit then flushes, syncs, closes, renames it
 * over the target and syncs the directory. abandon closes and deletes the temporary, and the
 * destructor and each new open call it first, so an unfinished save cleans up after itself.
 * save_text runs the whole sequence for one string, while is_temporary_name and
 * remove_stale_temporaries recognise and delete temporaries that a killed process left.
 */
#include "config/safe_file_save.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/string_buffer.h"
#include "platform/fs.h"

namespace {
constexpr int creation_attempts = 8;
constexpr int random_name_length = 6;
constexpr std::string_view temporary_ending = ".tmp";

void notify(const std::string& text, int flags) {
    library_code_notify(text.c_str(), flags, MODULE_CLIENT_CONFIGDIR);
}

// Exactly the 32 characters 0-9 and a-v are accepted in the random part.
bool is_random_name_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'v');
}
}  // namespace

velk_safe_file_save::velk_safe_file_save(std::string path) : path_(std::move(path)) {}

velk_safe_file_save::~velk_safe_file_save() {
    abandon();
}

FILE* velk_safe_file_save::open() {
    // Discards any earlier temporary of this object, so calling open twice does not leave a file
    // behind.
    abandon();
    // Up to eight names are tried; only "name already taken" (EEXIST) leads to another try, any
    // other failure ends the attempt at once.
    for (int attempt = 0; attempt < creation_attempts; attempt++) {
        string_buffer name;
        name.append(path_.c_str());
        name.append(".");
        velk_random().base32_text(name, random_name_length);
        name.append(temporary_ending.data());
        // A path too long for the buffer gives no temporary at all rather than one with a cut-off
        // name.
        if (name.overflowed()) {
            return nullptr;
        }
        // "x": never reuse (and so never clobber) a file that already has this name.
        errno = 0;
        file_ = fopen(name.c_str(), "wbx");
        if (file_ != nullptr) {
            temporary_path_ = name.c_str();
            return file_;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

bool velk_safe_file_save::save_text(const std::string& path, std::string_view text) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    velk_safe_file_save file(path);
    FILE* out = file.open();
    if (out == nullptr)
        return false;
    if (fwrite(text.data(), 1, text.size(), out) != text.size()) {
        // The temporary is removed before false is returned, rather than when the destructor runs.
        file.abandon();
        return false;
    }
    return file.commit();
}

bool velk_safe_file_save::commit() {
    if (file_ == nullptr) {
        return false;
    }
    // The stream is flushed, checked and forced to the disk; in the next line the close is
    // evaluated first, so it always runs, even when an earlier step failed.
    bool ok = fflush(file_) == 0 && ferror(file_) == 0 && platform_fsync_file(file_);
    ok = fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && platform_rename_replace(temporary_path_.c_str(), path_.c_str())) {
        temporary_path_.clear();
        // The rename lives in the directory: until that is on the disk too, a crash can bring back
        // the old file, or leave none.
        size_t slash = path_.find_last_of('/');
        // Examples: "a/b.cfg" syncs "a", "/b.cfg" syncs "/", and "b.cfg" syncs ".". The sync's
        // result is ignored: the new file is already in place.
        std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        platform_fsync_directory(directory.c_str());
        return true;
    }
    // Any failed step, including the rename, removes the temporary; the target is left as it was.
    platform_remove(temporary_path_.c_str());
    temporary_path_.clear();
    return false;
}

void velk_safe_file_save::abandon() {
    if (file_ != nullptr) {
        fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_path_.empty()) {
        platform_remove(temporary_path_.c_str());
        temporary_path_.clear();
    }
}

bool velk_safe_file_save::is_temporary_name(std::string_view file_name, std::string_view saved_ending) {
    // "<saved name>.<random characters>.tmp", the saved name ending in saved_ending and longer than it.
    const size_t tail_length = 1 + random_name_length + temporary_ending.size();
    // Example with ".cfg": tail_length is 1 + 6 + 4 = 11, so "a.cfg.0123av.tmp" (16 characters)
    // passes the length test while ".cfg.0123av.tmp" (15) fails, as the saved name must be longer
    // than its ending; saved_name is then "a.cfg" and random_part "0123av".
    if (file_name.size() <= saved_ending.size() + tail_length || !file_name.ends_with(temporary_ending)) {
        return false;
    }
    std::string_view saved_name = file_name.substr(0, file_name.size() - tail_length);
    std::string_view random_part = file_name.substr(saved_name.size() + 1, random_name_length);
    if (file_name[saved_name.size()] != '.' || !saved_name.ends_with(saved_ending)) {
        return false;
    }
    for (char c : random_part) {
        if (!is_random_name_character(c)) {
            return false;
        }
    }
    return true;
}

int velk_safe_file_save::remove_stale_temporaries(const std::string& folder, std::string_view saved_ending,
                                                  int min_age_seconds) {
    namespace fs = std::filesystem;
    int removed = 0;
    // Error codes throughout: a folder that vanishes or cannot be read ends the sweep quietly.
    std::error_code listing;
    // directory_iterator lists only the folder itself, not its subfolders; the loop stops as soon
    // as opening or advancing the listing sets an error.
    for (fs::directory_iterator entry(folder, listing), end; !listing && entry != end;
         entry.increment(listing)) {
        const fs::path& path = entry->path();
        std::error_code error;
        if (!is_temporary_name(path.filename().string(), saved_ending) ||
            !fs::is_regular_file(entry->symlink_status(error))) {
            continue;
        }
        fs::file_time_type written = fs::last_write_time(path, error);
        // A file whose time cannot be read is left alone, and so is one written less than
        // min_age_seconds ago.
        if (error || fs::file_time_type::clock::now() - written < std::chrono::seconds(min_age_seconds)) {
            continue;
        }
        if (platform_remove(path.string().c_str())) {
            removed++;
            notify("velk_safe_file_save::remove_stale_temporaries() - removed '" + path.string() +
                       "', left by an interrupted save",
                   NOTIFY_INFO);
        } else {
            // A failed removal is reported and the sweep goes on.
            notify("Warning in velk_safe_file_save::remove_stale_temporaries(), unable to remove '" +
                       path.string() + "': " + platform_error_text(),
                   NOTIFY_FWARN);
        }
    }
    return removed;
}
