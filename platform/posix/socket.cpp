// POSIX edition of platform/socket.h.

#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

// Maps an errno value to the program's NET_ERR codes; 0 becomes NET_ERR_NO_ERROR and any value not
// listed becomes NET_ERR_UNKNOWN.
int platform_net_error_from_os(int os_error) {
    switch (os_error) {
        case 0:
            return NET_ERR_NO_ERROR;
        case EBADF:
        case EINVAL:
        case ENOTSOCK:
            return NET_ERR_BAD_ARGUMENT;
        case EFAULT:
            return NET_ERR_FAULT;
        case EMFILE:
        case ENFILE:
            return NET_ERR_NO_DESCRIPTORS;
        case ENOBUFS:
        case ENOMEM:
            return NET_ERR_NO_BUFFERS;
        case EMSGSIZE:
            return NET_ERR_MESSAGE_SIZE;
        case EADDRINUSE:
            return NET_ERR_ADDRESS_IN_USE;
        case ESHUTDOWN:
        case EPIPE:
            return NET_ERR_BROKEN_PIPE;
        case ECONNABORTED:
        case ECONNRESET:
            return NET_ERR_CONNECTION_RESET;
        case EHOSTDOWN:
            return NET_ERR_HOST_DOWN;
        case EHOSTUNREACH:
            return NET_ERR_HOST_UNREACHABLE;
        case ENETDOWN:
            return NET_ERR_NETWORK_DOWN;
        case ENETUNREACH:
            return NET_ERR_NETWORK_UNREACHABLE;
        case ENETRESET:
            return NET_ERR_NETWORK_RESET;
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EAGAIN:
            return NET_ERR_WOULD_BLOCK;
        case EINPROGRESS:
            return NET_ERR_IN_PROGRESS;
        case EINTR:
            return NET_ERR_INTERRUPTED;
        case ECONNREFUSED:
            return NET_ERR_CONNECTION_REFUSED;
        case ETIMEDOUT:
            return NET_ERR_TIMEOUT;
        case EALREADY:
            return NET_ERR_ALREADY;
        case EISCONN:
            return NET_ERR_IS_CONNECTED;
        case ENOTCONN:
            return NET_ERR_NOT_CONNECTED;
        default:
            return NET_ERR_UNKNOWN;
    }
}

// Reads errno, so call it right after the failing call, before anything else can change errno.
int platform_net_last_error() {
    return platform_net_error_from_os(errno);
}

// Clearing errno lets a caller tell a later failure from an old value still stored.
void platform_net_clear_error() {
    errno = 0;
}

namespace {

int last_error() {
    return platform_net_error_from_os(errno);
}

// Success gives 0, and a negative system result gives the code mapped from errno.
int zero_or_error(int result) {
    return result < 0 ? last_error() : 0;
}

// Port and address are already in network byte order, so they are copied unchanged, e.g. port 80
// is kept as htons(80).
sockaddr_in to_os(const platform_ipv4_address& address) {
    sockaddr_in os{};
    os.sin_family = AF_INET;
    os.sin_port = address.port_be;
    os.sin_addr.s_addr = address.address_be;
    return os;
}

void from_os(const sockaddr_in& os, platform_ipv4_address* out) {
    *out = platform_ipv4_address{};
    out->family = platform_af_inet;
    out->port_be = os.sin_port;
    out->address_be = os.sin_addr.s_addr;
}

}  // namespace

bool platform_socket_startup() {
    // A write to a socket the peer has reset must come back as an error code, as it does on
    // Winsock, not end the process; TLS writes go through write(2), where MSG_NOSIGNAL cannot help.
    static std::once_flag once;
    // call_once installs this only once however often startup is called; a SIGPIPE handler other
    // than the default is left in place.
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            signal(SIGPIPE, SIG_IGN);
        }
    });
    return true;
}

int platform_socket_create_tcp() {
    int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Returns either the new descriptor or the mapped error code.
    return handle < 0 ? last_error() : handle;
}

int platform_socket_connect_local(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = std::strlen(path);
    // The copy includes the terminating zero, so a path must be shorter than sun_path; an empty
    // path is refused too.
    if (length == 0 || length >= sizeof address.sun_path) {
        return NET_ERR_BAD_ARGUMENT;
    }
    std::memcpy(address.sun_path, path, length + 1);
    int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        return last_error();
    }
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The error is taken before close(), which could change errno.
        int error = last_error();
        ::close(handle);
        return error;
    }
    return handle;
}

int platform_socket_close(platform_socket handle) {
    return zero_or_error(::close(handle));
}

int platform_socket_connect(platform_socket handle, const platform_ipv4_address& address) {
    sockaddr_in os = to_os(address);
    return zero_or_error(::connect(handle, reinterpret_cast<const sockaddr*>(&os), sizeof(os)));
}

int platform_socket_recv(platform_socket handle, void* buffer, size_t size) {
    ssize_t result = ::recv(handle, buffer, size, 0);
    // A result of 0 is the peer's orderly shutdown as recv reports it; negative results become
    // mapped codes.
    return result < 0 ? last_error() : static_cast<int>(result);
}

int platform_socket_send(platform_socket handle, const void* data, size_t size) {
    // MSG_NOSIGNAL keeps a send on a reset connection from raising SIGPIPE.
    ssize_t result = ::send(handle, data, size, MSG_NOSIGNAL);
    return result < 0 ? last_error() : static_cast<int>(result);
}

int platform_socket_set_nonblocking(platform_socket handle, bool nonblocking) {
    // Reads the flags first and changes only O_NONBLOCK, keeping the others.
    int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0) {
        return last_error();
    }
    flags = nonblocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return zero_or_error(::fcntl(handle, F_SETFL, flags));
}

int platform_socket_pair_open(platform_socket_pair* out) {
    int ends[2];
    // Both ends are non-blocking, so reading wait_end with nothing pending gives would-block
    // instead of waiting.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        return last_error();
    }
    out->wait_end = ends[0];
    out->signal_end = ends[1];
    return 0;
}

void platform_socket_pair_close(platform_socket_pair* pair) {
    // Each closed end is set to platform_socket_invalid, so a second call closes nothing.
    for (platform_socket* end : {&pair->wait_end, &pair->signal_end}) {
        if (*end != platform_socket_invalid) {
            ::close(*end);
            *end = platform_socket_invalid;
        }
    }
}

int platform_socket_set_nodelay(platform_socket handle) {
    int on = 1;
    // TCP_NODELAY turns off Nagle's algorithm, so small writes go out without waiting to be
    // combined.
    return zero_or_error(::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)));
}

int platform_socket_set_reuse_address(platform_socket handle) {
    int on = 1;
    // SO_REUSEADDR lets bind take a port still held by connections in TIME_WAIT.
    return zero_or_error(::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)));
}

int platform_socket_bind(platform_socket handle, const platform_ipv4_address& address) {
    sockaddr_in os = to_os(address);
    return zero_or_error(::bind(handle, reinterpret_cast<const sockaddr*>(&os), sizeof(os)));
}

int platform_socket_listen(platform_socket handle, int backlog) {
    return zero_or_error(::listen(handle, backlog));
}

int platform_socket_accept(platform_socket handle, platform_ipv4_address* peer) {
    sockaddr_in os{};
    socklen_t length = sizeof(os);
    // accept4 sets close-on-exec in the same call, so an exec on another thread cannot inherit the
    // new descriptor first.
    int accepted = ::accept4(handle, reinterpret_cast<sockaddr*>(&os), &length, SOCK_CLOEXEC);
    if (accepted < 0) {
        return last_error();
    }
    if (peer != nullptr) {
        from_os(os, peer);
    }
    return accepted;
}

int platform_socket_local_address(platform_socket handle, platform_ipv4_address* out) {
    sockaddr_in os{};
    socklen_t length = sizeof(os);
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&os), &length) < 0) {
        return last_error();
    }
    // After binding to port 0, this reports the port the system picked.
    from_os(os, out);
    return 0;
}

int platform_socket_take_error(platform_socket handle) {
    int pending = 0;
    socklen_t length = sizeof(pending);
    // SO_ERROR returns and clears the socket's pending error, e.g. the outcome of a non-blocking
    // connect.
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length) < 0) {
        return last_error();
    }
    return pending == 0 ? 0 : platform_net_error_from_os(pending);
}

bool platform_inet_addr(const char* text, uint32_t* address_be) {
    // inet_aton takes the same forms as the classic inet_addr (short and octal forms included).
    in_addr parsed{};
    if (text == nullptr || ::inet_aton(text, &parsed) == 0) {
        return false;
    }
    *address_be = parsed.s_addr;
    return true;
}

bool platform_resolve_ipv4(const char* name, platform_ipv4_address* out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    // Asking for IPv4 stream sockets with no service name leaves port 0 in the result.
    if (name == nullptr || ::getaddrinfo(name, nullptr, &hints, &results) != 0 || results == nullptr) {
        return false;
    }
    bool found = false;
    // The first IPv4 entry wins; entries too short for a sockaddr_in are skipped.
    for (addrinfo* entry = results; entry != nullptr && !found; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in os{};
            std::memcpy(&os, entry->ai_addr, sizeof(os));
            from_os(os, out);
            found = true;
        }
    }
    ::freeaddrinfo(results);
    return found;
}

void platform_inet_ntoa(uint32_t address_be, char* out, size_t size) {
    in_addr os{};
    os.s_addr = address_be;
    if (::inet_ntop(AF_INET, &os, out, static_cast<socklen_t>(size)) == nullptr && size > 0) {
        out[0] = '\0';
    }
}

// On a little-endian host 80 (0x0050) becomes 0x5000; on a big-endian host the value is unchanged.
uint16_t platform_htons(uint16_t value) {
    return htons(value);
}
uint16_t platform_ntohs(uint16_t value) {
    return ntohs(value);
}
