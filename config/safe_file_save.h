#pragma once

#include <cstdio>
#include <string>

// Replaces a file so that it is never seen empty or half written: the new bytes go to a temporary
// file in the same directory, which is flushed, forced to the disk and then renamed over the old
// file. Any failure (full disk, a write error, a kill before the rename) leaves the old file as it
// was. The temporary name is "<path>.<6 random characters>.tmp", which no configuration reader
// ever opens, so a left-over one is harmless.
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
    const std::string& temporary_path() const { return temporary_path_; }

  private:
    std::string path_;
    std::string temporary_path_;
    FILE* file_ = nullptr;
};
