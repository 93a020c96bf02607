#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>

bool platform_mkdir(const char* path, int mode) {
    return path && mkdir(path, static_cast<mode_t>(mode)) == 0;
}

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

bool platform_rename_replace(const char* from, const char* to) {
    return from && to && rename(from, to) == 0;
}

bool platform_fsync_file(FILE* file) {
    if (!file || fflush(file) != 0)
        return false;
    return fsync(fileno(file)) == 0;
}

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

std::string platform_error_text() {
    int error = errno;
    char buffer[256];
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("unknown error");
}
