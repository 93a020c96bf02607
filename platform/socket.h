#pragma once
// The operating system's TCP/IPv4 sockets (and a connect to a local Unix-domain socket, for the
// speech server) behind one small interface. Every call returns a
// non-negative result or one of the network error codes below, so the layers above never see the
// platform's own error numbers. This file is the POSIX edition's contract; a Winsock edition maps
// WSA errors to the same codes.

#include <cstddef>
#include <cstdint>

// Handle of an OS socket; platform_socket_invalid when closed.
using platform_socket = int;
constexpr platform_socket platform_socket_invalid = -1;

// Network error codes shared by every socket call of the program. The texts live with
// velk_network_socket::error_text.
enum platform_net_error : int {
    NET_ERR_UNKNOWN = -1,
    NET_ERR_NO_ERROR = -2,
    NET_ERR_NOT_INITIALISED = -10,
    NET_ERR_BAD_ARGUMENT = -11,
    NET_ERR_FAULT = -12,
    NET_ERR_NO_DESCRIPTORS = -13,
    NET_ERR_NO_BUFFERS = -14,
    NET_ERR_MESSAGE_SIZE = -15,
    NET_ERR_ADDRESS_IN_USE = -16,
    NET_ERR_BROKEN_PIPE = -20,
    NET_ERR_CONNECTION_RESET = -21,
    NET_ERR_HOST_DOWN = -22,
    NET_ERR_HOST_UNREACHABLE = -23,
    NET_ERR_NETWORK_DOWN = -24,
    NET_ERR_NETWORK_UNREACHABLE = -25,
    NET_ERR_NETWORK_RESET = -26,
    NET_ERR_WOULD_BLOCK = -30,
    NET_ERR_IN_PROGRESS = -31,
    NET_ERR_INTERRUPTED = -32,
    NET_ERR_CONNECTION_REFUSED = -40,
    NET_ERR_TIMEOUT = -41,
    NET_ERR_ALREADY = -42,
    NET_ERR_IS_CONNECTED = -43,
    NET_ERR_NOT_CONNECTED = -44,
};

// An IPv4 socket address laid out as the 16-byte sockaddr_in: family, port and address in network
// byte order, eight bytes of padding.
struct platform_ipv4_address {
    uint16_t family = 0;
    uint16_t port_be = 0;
    uint32_t address_be = 0;
    uint8_t zero[8] = {};
};
static_assert(sizeof(platform_ipv4_address) == 16);
constexpr uint16_t platform_af_inet = 2;

// Maps one platform error number (errno here) to a network error code; 0 gives NET_ERR_NO_ERROR.
int platform_net_error_from_os(int os_error);
// The calling thread's last socket error as a network error code, for calls made by other libraries
// on our handles (TLS reads and writes); platform_net_clear_error() first makes it reliable.
int platform_net_last_error();
void platform_net_clear_error();

// One-time start of the socket stack; true when ready. Safe to call again.
bool platform_socket_startup();

int platform_socket_create_tcp();  // handle or error code
// A stream socket connected to the local (Unix-domain) socket at `path`, blocking: the handle or an
// error code (NET_ERR_BAD_ARGUMENT for a path the system cannot take). Windows 10 has these too.
int platform_socket_connect_local(const char* path);
int platform_socket_close(platform_socket handle);
int platform_socket_connect(platform_socket handle, const platform_ipv4_address& address);
int platform_socket_recv(platform_socket handle, void* buffer, size_t size);  // 0 = peer closed
int platform_socket_send(platform_socket handle, const void* data, size_t size);
int platform_socket_set_nonblocking(platform_socket handle, bool nonblocking);
int platform_socket_set_nodelay(platform_socket handle);

// Accepting side.
int platform_socket_set_reuse_address(platform_socket handle);
int platform_socket_bind(platform_socket handle, const platform_ipv4_address& address);
int platform_socket_listen(platform_socket handle, int backlog);
// A new handle or an error code; the peer's address goes to *peer when peer is not null.
int platform_socket_accept(platform_socket handle, platform_ipv4_address* peer);
int platform_socket_local_address(platform_socket handle, platform_ipv4_address* out);
// Takes the socket's pending error (a finished non-blocking connect that failed shows here):
// 0 when there is none, else its error code.
int platform_socket_take_error(platform_socket handle);

// A set of at most 64 socket handles, as the select of the original platform holds. Adding to a
// full set fails and leaves the set as it was.
struct platform_socket_set {
    static constexpr int capacity = 64;
    int count = 0;
    platform_socket handles[capacity] = {};

    void clear() { count = 0; }
    bool add(platform_socket handle);
    bool contains(platform_socket handle) const;
};

// Waits until a handle of the sets is ready or timeout_ms passes (0 polls, negative waits without
// limit). On return every non-null set holds only its ready handles. Returns the number of ready
// handles or an error code. A handle that has failed shows as readable and writable, as with select.
int platform_socket_select(platform_socket_set* read_set, platform_socket_set* write_set,
                           platform_socket_set* exception_set, int timeout_ms);

// Waits until one of count handles has input (or has failed) or timeout_ms passes; no limit on the
// number of handles, unlike the sets. Returns the number of ready handles, 0 on time-out, or an error
// code.
int platform_socket_wait_readable(const platform_socket* handles, int count, int timeout_ms);

// Two connected local sockets, both non-blocking: another thread sends a byte on signal_end to wake
// a loop that waits on wait_end beside its network sockets. Returns 0 or an error code.
struct platform_socket_pair {
    platform_socket wait_end = platform_socket_invalid;
    platform_socket signal_end = platform_socket_invalid;
};
int platform_socket_pair_open(platform_socket_pair* out);
void platform_socket_pair_close(platform_socket_pair* pair);

// IPv4 text (the forms inet_addr takes) to an address in network order; false for anything else.
bool platform_inet_addr(const char* text, uint32_t* address_be);
// Asks the system resolver for the first IPv4 address of a name; false when there is none.
bool platform_resolve_ipv4(const char* name, platform_ipv4_address* out);
// Dotted text of an address in network order, into out (at least 16 bytes).
void platform_inet_ntoa(uint32_t address_be, char* out, size_t size);

uint16_t platform_htons(uint16_t value);
uint16_t platform_ntohs(uint16_t value);
