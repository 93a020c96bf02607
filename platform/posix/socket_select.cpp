// POSIX edition of the 64-handle socket sets and their select. poll() stands in for select() so
// that handle numbers above FD_SETSIZE are safe.

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/socket.h"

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

constexpr int max_polled = 3 * platform_socket_set::capacity;

// Adds the handles of one set to the poll list, merging repeats so each handle is polled once.
void gather(const platform_socket_set* set, short events, pollfd* list, int* used) {
    if (set == nullptr) {
        return;
    }
    for (int i = 0; i < set->count; ++i) {
        int slot = 0;
        while (slot < *used && list[slot].fd != set->handles[i]) {
            ++slot;
        }
        if (slot == *used) {
            list[slot] = pollfd{set->handles[i], 0, 0};
            ++*used;
        }
        list[slot].events = static_cast<short>(list[slot].events | events);
    }
}

// Keeps in the set only the handles whose poll result shows one of the given events.
int keep_ready(platform_socket_set* set, short ready_events, const pollfd* list, int used) {
    if (set == nullptr) {
        return 0;
    }
    int kept = 0;
    for (int i = 0; i < set->count; ++i) {
        for (int slot = 0; slot < used; ++slot) {
            if (list[slot].fd == set->handles[i] && (list[slot].revents & ready_events) != 0) {
                set->handles[kept++] = set->handles[i];
                break;
            }
        }
    }
    set->count = kept;
    return kept;
}

}  // namespace

int platform_socket_select(platform_socket_set* read_set, platform_socket_set* write_set,
                           platform_socket_set* exception_set, int timeout_ms) {
    pollfd list[max_polled];
    int used = 0;
    gather(read_set, POLLIN, list, &used);
    gather(write_set, POLLOUT, list, &used);
    gather(exception_set, POLLPRI, list, &used);
    int result = ::poll(list, static_cast<nfds_t>(used), timeout_ms < 0 ? -1 : timeout_ms);
    if (result < 0) {
        return platform_net_error_from_os(errno);
    }
    for (int slot = 0; slot < used; ++slot) {
        if ((list[slot].revents & POLLNVAL) != 0) {
            return platform_net_error_from_os(EBADF);  // select refuses a closed handle the same way
        }
    }
    // As with select, a failed or hung-up socket counts as readable and writable.
    int ready = keep_ready(read_set, POLLIN | POLLHUP | POLLERR, list, used);
    ready += keep_ready(write_set, POLLOUT | POLLHUP | POLLERR, list, used);
    ready += keep_ready(exception_set, POLLPRI, list, used);
    return ready;
}

int platform_socket_wait_readable(const platform_socket* handles, int count, int timeout_ms) {
    if (count <= 0) {
        return 0;
    }
    static thread_local std::vector<pollfd> polled;
    polled.clear();
    for (int i = 0; i < count; ++i) {
        polled.push_back({handles[i], POLLIN, 0});
    }
    int ready = poll(polled.data(), polled.size(), timeout_ms);
    if (ready < 0) {
        return errno == EINTR ? 0 : platform_net_error_from_os(errno);
    }
    return ready;
}
