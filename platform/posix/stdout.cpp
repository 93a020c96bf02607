/*
 * Hands out descriptors for standard output, standard error and log files and writes to them. A
 * descriptor of -1 marks one that is missing: platform_write refuses it and platform_close skips
 * it.
 */
#include "platform/stdout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

int platform_stdout_handle() {
    // A process started without standard output has nothing open at descriptor 1.
    return fcntl(STDOUT_FILENO, F_GETFD) == -1 ? -1 : STDOUT_FILENO;
}

int platform_stderr_handle() {
    return fcntl(STDERR_FILENO, F_GETFD) == -1 ? -1 : STDERR_FILENO;
}

void platform_stderr_append() {
    struct stat info;
    // Only a regular file gets O_APPEND, so each write lands at the current end even after another
    // writer has grown the file.
    if (fstat(STDERR_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        const int flags = fcntl(STDERR_FILENO, F_GETFL);
        if (flags >= 0)
            fcntl(STDERR_FILENO, F_SETFL, flags | O_APPEND);
    }
}

int platform_open_log(const char* name, bool fresh) {
    if (!name)
        return -1;
    int handle = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | (fresh ? O_TRUNC : O_APPEND), 0644);
    return handle < 0 ? -1 : handle;
}

bool platform_write(int handle, const void* data, size_t size) {
    if (handle < 0)
        return false;
    if (size == 0)
        return true;
    ssize_t written;
    do {
        // One write call, repeated only after interruptions; a partial write returns false.
        written = write(handle, data, size);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(size);
}

void platform_close(int handle) {
    // Descriptors 1 and 2 are never closed here.
    if (handle >= 0 && handle != STDOUT_FILENO && handle != STDERR_FILENO)
        close(handle);
}
