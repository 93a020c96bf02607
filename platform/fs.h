#pragma once
// Files and directories.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct platform_file_stat {
    bool is_dir = false;
    bool is_file = false;
    int64_t size = 0;
    int64_t modified_seconds = 0;
};

// Creates one directory; false when it could not be created (it may already exist).
bool platform_mkdir(const char* path, int mode);

bool platform_getcwd(std::string* out);
bool platform_chdir(const char* path);

// True when the path exists; its kind and size go to `out`.
bool platform_stat(const char* path, platform_file_stat* out);

// Renames `from` to `to`, replacing `to` atomically when it exists.
bool platform_rename_replace(const char* from, const char* to);

// Flushes the C stream and forces its data to the disk.
bool platform_fsync_file(FILE* file);

// Forces a directory's entries (a rename into it, say) to the disk.
bool platform_fsync_directory(const char* path);

bool platform_remove(const char* path);

// Makes a file readable and writable by its owner only (a key, say). On Windows the files under
// the user's profile are already private to the user: nothing to change there.
bool platform_make_private(const char* path);

// The names in a folder (files and folders, without "." and ".."), in the system's order; false when
// the folder cannot be read.
bool platform_list_directory(const char* path, std::vector<std::string>* names);

// Creates a new file with the given permission bits holding `content`; false when it exists already,
// cannot be made, or the content could not be written (the file is removed again then). Only one
// caller can win, across processes: a lock file.
bool platform_create_new_file(const char* path, int mode, const std::string& content = std::string());

// Reads at most `most` bytes from the start of a file; false when it cannot be opened or read.
bool platform_read_file_start(const char* path, size_t most, std::string* out);

// Reads a whole regular file of at most `max_bytes` bytes into `contents`. Anything else is refused
// without blocking, with the reason in `why` ("is not a regular file", "is larger than 4 MiB", "cannot
// be opened: ..."): a FIFO, a device, a directory, a symbolic link as the last name, or, when `inside`
// is given, a file whose real location is not under that folder (a link among the folders on the way).
bool platform_read_regular_file(const std::string& path, size_t max_bytes, std::string* contents,
                                std::string* why, const std::string& inside = std::string());

// Writes `content` over an existing file (never creates one); false when that fails.
bool platform_overwrite_file(const char* path, const std::string& content);

// Replaces the file at `path` with `content` so that a crash leaves the old file or the new one,
// never a part: a temporary file beside it (created with `mode`), forced to disk, renamed over the
// old one, and the folder forced to disk after.
bool platform_write_file_durably(const std::string& path, const std::string& content, int mode);

// The text of the most recent operating-system error of this thread (errno on POSIX; on Windows
// the last failed Win32 call of this layer, else errno).
std::string platform_error_text();
