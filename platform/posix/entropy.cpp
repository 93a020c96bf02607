/*
 * Fills a buffer with random bytes from the kernel, looping because getrandom() may return fewer
 * bytes than asked. A getrandom() failure other than an interruption hands the unfilled rest to
 * /dev/urandom.
 */
#include "platform/entropy.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

namespace {
// For a kernel without getrandom().
bool read_urandom(uint8_t* out, size_t size) {
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a failed read stops the loop, and the byte count then reports the
        // shortfall as false.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    return done == size;
}
}  // namespace

bool platform_entropy(void* buffer, size_t size) {
    if (!buffer)
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = getrandom(out + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return read_urandom(out + done, size - done);
        done += size_t(n);
    }
    return true;
}
