#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Replaces a file so that it is never seen empty or half written: the new bytes go to a temporary
// file in the same directory, which is flushed, forced to the disk and then renamed over the old
// file. Any failure (full disk, a write error, a kill before the rename) leaves the old file as it
// was. The temporary name is "<path>.<6 random characters>.tmp", which no configuration reader
// ever opens; a kill between writing and renaming leaves one behind, which
// remove_stale_temporaries() clears up at the next start.
class velk_safe_file_save {
  public:
    explicit velk_safe_file_save(std::string path);
    ~velk_safe_file_save();  // abandons the temporary file unless committed
    velk_safe_file_save(const velk_safe_file_save&) = delete;
    velk_safe_file_save& operator=(const velk_safe_file_save&) = delete;

    // Creates the temporary file for writing bytes; null when it cannot be created.
    FILE* open();
    // Flushes, syncs, closes and renames; false (temporary file removed, old file untouched)
    // when any step failed.
    bool commit();
    // Closes and removes the temporary file.
    void abandon();

    const std::string& path() const { return path_; }

    // The whole of `text` saved as above, the file's folder made first if it is missing (a new
    // character has none yet); false when it was not saved, the old file kept.
    static bool save_text(const std::string& path, std::string_view text);

    // True when `file_name` (no folder) is a temporary name this class gives while saving a file
    // whose name ends in `saved_ending`, such as ".cfg".
    static bool is_temporary_name(std::string_view file_name, std::string_view saved_ending);
    // Removes, directly in `folder`, the temporary files of saves of files ending in `saved_ending`
    // that were last written at least `min_age_seconds` ago. A younger one may belong to a save that
    // another running client is making. Nothing else is touched; returns how many were removed.
    static int remove_stale_temporaries(const std::string& folder, std::string_view saved_ending,
                                        int min_age_seconds);
    const std::string& temporary_path() const { return temporary_path_; }

  private:
    std::string path_;
    std::string temporary_path_;
    FILE* file_ = nullptr;
};
