// Winsock edition of the 64-handle socket sets and their select.

// Our three sets of 64 meet in one select; Winsock's fd_set takes as many handles as this says.
#define FD_SETSIZE (3 * 64)
#include <winsock2.h>

#include <vector>

#include "platform/socket.h"

static_assert(FD_SETSIZE >= 3 * platform_socket_set::capacity, "the sets must fit one select");

bool platform_socket_set::add(platform_socket handle) {
    if (count >= capacity) {
        return false;
    }
    handles[count++] = handle;
    return true;
}

bool platform_socket_set::contains(platform_socket handle) const {
    for (int i = 0; i < count; ++i) {
        if (handles[i] == handle) {
            return true;
        }
    }
    return false;
}

namespace {

SOCKET os_handle(platform_socket handle) {
    return static_cast<SOCKET>(static_cast<unsigned int>(handle));
}

void gather(const platform_socket_set* set, fd_set* os) {
    if (set == nullptr) {
        return;
    }
    for (int i = 0; i < set->count; ++i) {
        if (!FD_ISSET(os_handle(set->handles[i]), os)) {
            FD_SET(os_handle(set->handles[i]), os);
        }
    }
}

// Keeps in the set only the handles that select marked in one of the two result sets.
int keep_ready(platform_socket_set* set, fd_set* ready, fd_set* failed) {
    if (set == nullptr) {
        return 0;
    }
    int kept = 0;
    for (int i = 0; i < set->count; ++i) {
        SOCKET handle = os_handle(set->handles[i]);
        if (FD_ISSET(handle, ready) || (failed != nullptr && FD_ISSET(handle, failed))) {
            set->handles[kept++] = set->handles[i];
        }
    }
    set->count = kept;
    return kept;
}

}  // namespace

int platform_socket_select(platform_socket_set* read_set, platform_socket_set* write_set,
                           platform_socket_set* exception_set, int timeout_ms) {
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    gather(read_set, &readable);
    gather(write_set, &writable);
    // Winsock reports a failed non-blocking connect in the exception set only; every handle we
    // wait on goes there too, so that a failure shows as readable and writable as on POSIX.
    gather(read_set, &failed);
    gather(write_set, &failed);
    gather(exception_set, &failed);
    if (failed.fd_count == 0) {
        // Winsock refuses a select with nothing in it; POSIX waits out the time.
        if (timeout_ms > 0) {
            Sleep(static_cast<DWORD>(timeout_ms));
        }
        return timeout_ms < 0 ? NET_ERR_BAD_ARGUMENT : 0;
    }
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int result = ::select(0, &readable, &writable, &failed, timeout_ms < 0 ? nullptr : &limit);
    if (result == SOCKET_ERROR) {
        return platform_net_error_from_os(WSAGetLastError());
    }
    // The exception set asked for out-of-band data; what select marks there for a handle of the
    // other sets is its failure.
    fd_set exceptional;
    FD_ZERO(&exceptional);
    if (exception_set != nullptr) {
        for (int i = 0; i < exception_set->count; ++i) {
            SOCKET handle = os_handle(exception_set->handles[i]);
            if (FD_ISSET(handle, &failed)) {
                FD_SET(handle, &exceptional);
            }
        }
    }
    int ready = keep_ready(read_set, &readable, &failed);
    ready += keep_ready(write_set, &writable, &failed);
    ready += keep_ready(exception_set, &exceptional, nullptr);
    return ready;
}

int platform_socket_wait_readable(const platform_socket* handles, int count, int timeout_ms) {
    if (count <= 0) {
        return 0;
    }
    // Any number of handles: WSAPoll has no set size.
    static thread_local std::vector<WSAPOLLFD> polled;
    polled.clear();
    for (int i = 0; i < count; ++i) {
        polled.push_back({os_handle(handles[i]), POLLRDNORM, 0});
    }
    int ready = WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeout_ms);
    if (ready == SOCKET_ERROR) {
        int error = WSAGetLastError();
        return error == WSAEINTR ? 0 : platform_net_error_from_os(error);
    }
    return ready;
}
