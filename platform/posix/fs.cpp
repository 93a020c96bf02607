/*
 * Wraps the POSIX file calls the program needs; the wrappers return false on a null path or a
 * failing call. Writes go through write_all, which repeats write() until every byte is out or a
 * call fails. platform_write_file_durably replaces a file through an fsynced temporary and a
 * rename. platform_read_regular_file opens only regular files that are not symbolic links, under a
 * size cap and optionally inside one folder.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

bool platform_mkdir(const char* path, int mode) {
    return path && mkdir(path, static_cast<mode_t>(mode)) == 0;
}

// The buffer is PATH_MAX bytes, so a longer working directory makes getcwd fail and the call
// return false.
bool platform_getcwd(std::string* out) {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return false;
    if (out)
        *out = buffer;
    return true;
}

bool platform_chdir(const char* path) {
    return path && chdir(path) == 0;
}

bool platform_stat(const char* path, platform_file_stat* out) {
    struct stat info;
    if (!path || stat(path, &info) != 0)
        return false;
    if (out) {
        out->is_dir = S_ISDIR(info.st_mode);
        out->is_file = S_ISREG(info.st_mode);
        out->size = static_cast<int64_t>(info.st_size);
        out->modified_seconds = static_cast<int64_t>(info.st_mtime);
    }
    return true;
}

// rename() replaces an existing target in one step when both names are on the same file system.
bool platform_rename_replace(const char* from, const char* to) {
    return from && to && rename(from, to) == 0;
}

// fflush moves the stdio buffer into the kernel first; fsync alone would miss bytes still held by
// the FILE.
bool platform_fsync_file(FILE* file) {
    if (!file || fflush(file) != 0)
        return false;
    return fsync(fileno(file)) == 0;
}

// Syncing the folder itself makes a rename or a new entry inside it survive a crash.
bool platform_fsync_directory(const char* path) {
    if (!path)
        return false;
    int handle = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    bool synced = fsync(handle) == 0;
    close(handle);
    return synced;
}

bool platform_remove(const char* path) {
    return path && remove(path) == 0;
}

bool platform_make_private(const char* path) {
    return path && chmod(path, 0600) == 0;
}

bool platform_list_directory(const char* path, std::vector<std::string>* names) {
    if (!path || !names)
        return false;
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    // The list is cleared only after opendir succeeds, so a failed call leaves the caller's list
    // as it was.
    names->clear();
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Names come in the order readdir returns them; nothing sorts them.
        if (name != "." && name != "..")
            names->push_back(std::move(name));
    }
    closedir(dir);
    return true;
}

std::string platform_error_text() {
    int error = errno;
    char buffer[256];
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("unknown error");
}

namespace {
bool write_all(int handle, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(handle, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool platform_create_new_file(const char* path, int mode, const std::string& content) {
    if (!path)
        return false;
    // O_EXCL makes the call fail when the path already exists, so an existing file is never
    // overwritten.
    int handle = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (handle < 0)
        return false;
    bool written = write_all(handle, content);
    ::close(handle);
    // A partly written file is unlinked rather than left in place.
    if (!written)
        ::unlink(path);
    return written;
}

bool platform_read_file_start(const char* path, size_t most, std::string* out) {
    if (!path || !out)
        return false;
    int handle = ::open(path, O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    std::string buffer(most, '\0');
    ssize_t n;
    // A single read: the result holds what one read() returned, at most `most` bytes, and an empty
    // file gives an empty string.
    do {
        n = ::read(handle, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    ::close(handle);
    if (n < 0)
        return false;
    buffer.resize(static_cast<size_t>(n));
    *out = std::move(buffer);
    return true;
}

bool platform_overwrite_file(const char* path, const std::string& content) {
    if (!path)
        return false;
    // No O_CREAT: the file must already exist, and it is truncated before the new content is
    // written.
    int handle = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (handle < 0)
        return false;
    bool written = write_all(handle, content);
    ::close(handle);
    return written;
}

bool platform_write_file_durably(const std::string& path, const std::string& content, int mode) {
    // The process id keeps two writers of the same file off each other's temporary file.
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, static_cast<mode_t>(mode));
    if (handle < 0)
        return false;
    bool written = write_all(handle, content) && ::fsync(handle) == 0;
    // errno is saved before close(), which could overwrite it; when the rename fails, errno from
    // rename is kept instead.
    int error = errno;
    ::close(handle);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = written ? errno : error;
        std::remove(temporary.c_str());
        errno = error;
        return false;
    }
    // E.g. "logs/a.txt" syncs "logs" and "a.txt" syncs "."; a failure here is ignored because the
    // replacement has already happened.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    int folder_handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder_handle >= 0) {
        ::fsync(folder_handle);
        ::close(folder_handle);
    }
    return true;
}

namespace {

// Picks the largest unit that divides exactly: 1048576 gives "1 MiB", 2048 gives "2 KiB", 1536
// gives "1536 bytes".
std::string size_text(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// True when `path` resolves to a place under the folder `inside`.
bool resolves_inside(const std::string& path, const std::string& inside) {
    char* real_path = realpath(path.c_str(), nullptr);
    char* real_folder = realpath(inside.c_str(), nullptr);
    bool ok = false;
    // Both paths are made absolute with links resolved, then the folder must be a prefix ending at
    // a "/". With folder "/home/a", "/home/a/x" passes, but "/home/ab/x" and "/home/a" itself
    // fail. The root "/" (n == 1) accepts every resolved path.
    if (real_path && real_folder) {
        const size_t n = strlen(real_folder);
        ok = strncmp(real_path, real_folder, n) == 0 &&
             (real_path[n] == '/' || (n == 1 && *real_folder == '/'));
    }
    free(real_path);
    free(real_folder);
    return ok;
}

}  // namespace

bool platform_read_regular_file(const std::string& path, size_t max_bytes, std::string* contents,
                                std::string* why, const std::string& inside) {
    std::string reason;
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one for ever.
    int handle = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        reason = errno == ELOOP ? "is a symbolic link" : "cannot be opened: " + platform_error_text();
    } else {
        struct stat info;
        if (fstat(handle, &info) != 0)
            reason = "cannot be read: " + platform_error_text();
        else if (!S_ISREG(info.st_mode))
            reason = "is not a regular file";
        else if (static_cast<uint64_t>(info.st_size) > max_bytes)
            reason = "is larger than " + size_text(max_bytes);
        else if (!inside.empty() && !resolves_inside(path, inside))
            reason = "is outside " + inside;
    }
    std::string data;
    if (reason.empty()) {
        // The file may grow while it is read: stop one byte past the cap.
        char buffer[16384];
        for (;;) {
            ssize_t n = ::read(handle, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = "cannot be read: " + platform_error_text();
                break;
            }
            if (n == 0)
                break;
            // Stops as soon as the total would pass the cap: with max_bytes 20000, a first read of
            // 16384 passes and a second of 4000 fails.
            if (data.size() + static_cast<size_t>(n) > max_bytes) {
                reason = "is larger than " + size_text(max_bytes);
                break;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
    }
    if (handle >= 0)
        ::close(handle);
    // why is written only on failure and contents only on success.
    if (!reason.empty()) {
        if (why)
            *why = reason;
        return false;
    }
    if (contents)
        *contents = std::move(data);
    return true;
}
