// Winsock 2.2 edition of platform/socket.h. A SOCKET is a kernel handle value, which Windows keeps
// within 32 bits for every process, so it travels as the int of the POSIX edition.

#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <afunix.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

int platform_net_error_from_os(int os_error) {
    switch (os_error) {
        case 0:
            return NET_ERR_NO_ERROR;
        case WSANOTINITIALISED:
            return NET_ERR_NOT_INITIALISED;
        case WSAEBADF:
        case WSAEINVAL:
        case WSAENOTSOCK:
        case WSAEAFNOSUPPORT:
        case WSAEPROTONOSUPPORT:
            return NET_ERR_BAD_ARGUMENT;
        case WSAEFAULT:
            return NET_ERR_FAULT;
        case WSAEMFILE:
            return NET_ERR_NO_DESCRIPTORS;
        case WSAENOBUFS:
            return NET_ERR_NO_BUFFERS;
        case WSAEMSGSIZE:
            return NET_ERR_MESSAGE_SIZE;
        case WSAEADDRINUSE:
            return NET_ERR_ADDRESS_IN_USE;
        case WSAESHUTDOWN:
            return NET_ERR_BROKEN_PIPE;
        case WSAECONNABORTED:
        case WSAECONNRESET:
            return NET_ERR_CONNECTION_RESET;
        case WSAEHOSTDOWN:
            return NET_ERR_HOST_DOWN;
        case WSAEHOSTUNREACH:
            return NET_ERR_HOST_UNREACHABLE;
        case WSAENETDOWN:
            return NET_ERR_NETWORK_DOWN;
        case WSAENETUNREACH:
            return NET_ERR_NETWORK_UNREACHABLE;
        case WSAENETRESET:
            return NET_ERR_NETWORK_RESET;
        case WSAEWOULDBLOCK:
            return NET_ERR_WOULD_BLOCK;
        case WSAEINPROGRESS:
            return NET_ERR_IN_PROGRESS;
        case WSAEINTR:
            return NET_ERR_INTERRUPTED;
        case WSAECONNREFUSED:
            return NET_ERR_CONNECTION_REFUSED;
        case WSAETIMEDOUT:
            return NET_ERR_TIMEOUT;
        case WSAEALREADY:
            return NET_ERR_ALREADY;
        case WSAEISCONN:
            return NET_ERR_IS_CONNECTED;
        case WSAENOTCONN:
            return NET_ERR_NOT_CONNECTED;
        default:
            return NET_ERR_UNKNOWN;
    }
}

int platform_net_last_error() {
    return platform_net_error_from_os(WSAGetLastError());
}

void platform_net_clear_error() {
    WSASetLastError(0);
}

namespace {

SOCKET os_handle(platform_socket handle) {
    return static_cast<SOCKET>(static_cast<unsigned int>(handle));
}

int last_error() {
    return platform_net_error_from_os(WSAGetLastError());
}

int zero_or_error(int result) {
    return result == SOCKET_ERROR ? last_error() : 0;
}

// A new socket as our handle type, or an error code. Windows keeps handle values below 2^31
// (they are shared with 32-bit processes); one that is not would be refused rather than cut.
int our_handle(SOCKET socket) {
    if (socket == INVALID_SOCKET)
        return last_error();
    if (socket > 0x7FFFFFFF) {
        closesocket(socket);
        return NET_ERR_NO_DESCRIPTORS;
    }
    return static_cast<int>(socket);
}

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

// One part of an inet_addr text: decimal, octal after "0", hexadecimal after "0x".
bool parse_part(const char*& p, unsigned long long* value) {
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
    } else if (p[0] == '0') {
        base = 8;
    }
    if (!std::isxdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long long result = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        if (digit >= base)
            return false;
        result = result * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (result > 0xFFFFFFFFull)
            return false;
    }
    *value = result;
    return true;
}

}  // namespace

bool platform_socket_startup() {
    // Winsock counts its starts; one for the life of the process, never cleaned up, so that a
    // socket closed during exit still finds the stack.
    static bool ready = false;
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return ready;
}

int platform_socket_create_tcp() {
    if (!platform_socket_startup())
        return NET_ERR_NOT_INITIALISED;
    // Not inherited by child processes, as SOCK_CLOEXEC.
    SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL)  // before Windows 7 SP1
        socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return our_handle(socket);
}

int platform_socket_close(platform_socket handle) {
    return zero_or_error(::closesocket(os_handle(handle)));
}

int platform_socket_connect_local(const char* path) {
    // Windows 10 (1803) and later have stream sockets on a file path, as Unix does; an older system
    // refuses the address family, which the caller hears as a bad argument.
    if (path == nullptr || !platform_socket_startup())
        return path == nullptr ? NET_ERR_BAD_ARGUMENT : NET_ERR_NOT_INITIALISED;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = std::strlen(path);
    if (length == 0 || length >= sizeof address.sun_path)
        return NET_ERR_BAD_ARGUMENT;
    std::memcpy(address.sun_path, path, length + 1);
    int handle = our_handle(WSASocketW(AF_UNIX, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
    if (handle < 0)
        return handle;
    if (::connect(os_handle(handle), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
        SOCKET_ERROR) {
        int error = last_error();
        ::closesocket(os_handle(handle));
        return error;
    }
    return handle;
}

int platform_socket_connect(platform_socket handle, const platform_ipv4_address& address) {
    sockaddr_in os = to_os(address);
    int result = ::connect(os_handle(handle), reinterpret_cast<const sockaddr*>(&os), sizeof(os));
    if (result != SOCKET_ERROR)
        return 0;
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return NET_ERR_IN_PROGRESS;  // Winsock's word for a non-blocking connect under way
    if (error == WSAEALREADY || error == WSAEISCONN)
        return platform_net_error_from_os(error);
    // Asked again after a non-blocking connect failed, Winsock answers with a code of its own
    // (reset, invalid); the reason the connect failed (refused, timed out) is the socket's pending
    // error, as a second connect reports it on POSIX.
    int pending = 0;
    int length = sizeof(pending);
    if (::getsockopt(os_handle(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) == 0 &&
        pending != 0)
        return platform_net_error_from_os(pending);
    return platform_net_error_from_os(error);
}

int platform_socket_recv(platform_socket handle, void* buffer, size_t size) {
    int wanted = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    int result = ::recv(os_handle(handle), static_cast<char*>(buffer), wanted, 0);
    return result == SOCKET_ERROR ? last_error() : result;
}

int platform_socket_send(platform_socket handle, const void* data, size_t size) {
    // Winsock never raises a signal for a reset peer: the error code is all.
    int wanted = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    int result = ::send(os_handle(handle), static_cast<const char*>(data), wanted, 0);
    return result == SOCKET_ERROR ? last_error() : result;
}

int platform_socket_set_nonblocking(platform_socket handle, bool nonblocking) {
    u_long mode = nonblocking ? 1 : 0;
    return zero_or_error(::ioctlsocket(os_handle(handle), FIONBIO, &mode));
}

int platform_socket_pair_open(platform_socket_pair* out) {
    // Winsock has no socketpair: a listener on the loopback address, bound to a free port, takes
    // the one connection and is closed again.
    int listener = platform_socket_create_tcp();
    if (listener < 0)
        return listener;
    platform_ipv4_address address;
    address.family = platform_af_inet;
    address.address_be = htonl(INADDR_LOOPBACK);
    int result = platform_socket_bind(listener, address);
    if (result == 0)
        result = platform_socket_listen(listener, 1);
    if (result == 0)
        result = platform_socket_local_address(listener, &address);
    int wait_end = result == 0 ? platform_socket_create_tcp() : result;
    if (wait_end >= 0) {
        result = platform_socket_connect(wait_end, address);
        int signal_end = result == 0 ? platform_socket_accept(listener, nullptr) : result;
        if (signal_end >= 0) {
            platform_socket_set_nodelay(signal_end);
            platform_socket_set_nonblocking(signal_end, true);
            platform_socket_set_nonblocking(wait_end, true);
            out->wait_end = wait_end;
            out->signal_end = signal_end;
            result = 0;
        } else {
            platform_socket_close(wait_end);
            result = signal_end;
        }
    } else {
        result = wait_end;
    }
    platform_socket_close(listener);
    return result;
}

void platform_socket_pair_close(platform_socket_pair* pair) {
    for (platform_socket* end : {&pair->wait_end, &pair->signal_end}) {
        if (*end != platform_socket_invalid) {
            ::closesocket(os_handle(*end));
            *end = platform_socket_invalid;
        }
    }
}

int platform_socket_set_nodelay(platform_socket handle) {
    BOOL on = TRUE;
    return zero_or_error(
        ::setsockopt(os_handle(handle), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on)));
}

int platform_socket_set_reuse_address(platform_socket handle) {
    // SO_REUSEADDR on Windows lets a second listener steal the port; exclusive use is what the
    // POSIX option's purpose (a restarted server binding at once) needs here, and Windows already
    // allows a rebind over connections in TIME_WAIT.
    BOOL on = TRUE;
    return zero_or_error(::setsockopt(os_handle(handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                                      reinterpret_cast<const char*>(&on), sizeof(on)));
}

int platform_socket_bind(platform_socket handle, const platform_ipv4_address& address) {
    sockaddr_in os = to_os(address);
    return zero_or_error(::bind(os_handle(handle), reinterpret_cast<const sockaddr*>(&os), sizeof(os)));
}

int platform_socket_listen(platform_socket handle, int backlog) {
    return zero_or_error(::listen(os_handle(handle), backlog));
}

int platform_socket_accept(platform_socket handle, platform_ipv4_address* peer) {
    sockaddr_in os{};
    int length = sizeof(os);
    SOCKET accepted = ::accept(os_handle(handle), reinterpret_cast<sockaddr*>(&os), &length);
    if (accepted == INVALID_SOCKET)
        return last_error();
    // An accepted socket inherits the listener's non-blocking mode on Winsock; the POSIX one does
    // not: make it blocking, as callers set the mode they want.
    u_long blocking = 0;
    ::ioctlsocket(accepted, FIONBIO, &blocking);
    SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
    int result = our_handle(accepted);
    if (result >= 0 && peer != nullptr)
        from_os(os, peer);
    return result;
}

int platform_socket_local_address(platform_socket handle, platform_ipv4_address* out) {
    sockaddr_in os{};
    int length = sizeof(os);
    if (::getsockname(os_handle(handle), reinterpret_cast<sockaddr*>(&os), &length) == SOCKET_ERROR)
        return last_error();
    from_os(os, out);
    return 0;
}

int platform_socket_take_error(platform_socket handle) {
    int pending = 0;
    int length = sizeof(pending);
    if (::getsockopt(os_handle(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) ==
        SOCKET_ERROR)
        return last_error();
    return pending == 0 ? 0 : platform_net_error_from_os(pending);
}

bool platform_inet_addr(const char* text, uint32_t* address_be) {
    // The forms of the classic inet_addr (a.b.c.d, a.b.c, a.b, a; each part decimal, octal or
    // hexadecimal), parsed here because Winsock's inet_addr cannot tell 255.255.255.255 from an error.
    if (text == nullptr || address_be == nullptr)
        return false;
    unsigned long long parts[4];
    int count = 0;
    const char* p = text;
    for (;;) {
        if (count == 4 || !parse_part(p, &parts[count]))
            return false;
        ++count;
        if (*p == '\0')
            break;
        if (*p != '.')
            return false;
        ++p;
    }
    uint32_t host = 0;
    for (int i = 0; i < count - 1; ++i) {
        if (parts[i] > 255)
            return false;
        host |= static_cast<uint32_t>(parts[i]) << (24 - 8 * i);
    }
    unsigned long long last = parts[count - 1];
    if (last > (0xFFFFFFFFull >> (8 * (count - 1))))
        return false;
    host |= static_cast<uint32_t>(last);
    *address_be = htonl(host);
    return true;
}

bool platform_resolve_ipv4(const char* name, platform_ipv4_address* out) {
    if (name == nullptr || !platform_socket_startup())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &results) != 0 || results == nullptr)
        return false;
    bool found = false;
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
    if (out == nullptr || size == 0)
        return;
    uint32_t host = ntohl(address_be);
    int n = std::snprintf(out, size, "%u.%u.%u.%u", host >> 24, (host >> 16) & 255, (host >> 8) & 255, host & 255);
    if (n < 0 || static_cast<size_t>(n) >= size)
        out[0] = '\0';
}

uint16_t platform_htons(uint16_t value) {
    return htons(value);
}
uint16_t platform_ntohs(uint16_t value) {
    return ntohs(value);
}
