#include "tests/support/loopback_port.h"

#include "platform/socket.h"

namespace {

platform_ipv4_address loopback(int port) {
    platform_ipv4_address address;
    address.family = platform_af_inet;
    platform_inet_addr("127.0.0.1", &address.address_be);
    address.port_be = platform_htons(static_cast<uint16_t>(port));
    return address;
}

}  // namespace

int free_loopback_port() {
    int handle = platform_socket_create_tcp();
    if (handle < 0)
        return 0;
    platform_ipv4_address address = loopback(0);
    int port = 0;
    if (platform_socket_bind(handle, address) == 0 && platform_socket_local_address(handle, &address) == 0)
        port = platform_ntohs(address.port_be);
    // The socket is closed before returning, so the port is only known to be free at this moment
    // and another process may take it before the caller binds it.
    platform_socket_close(handle);
    return port;
}

bool loopback_port_answers(int port) {
    int handle = platform_socket_create_tcp();
    if (handle < 0)
        return false;
    bool answered = platform_socket_connect(handle, loopback(port)) == 0;
    platform_socket_close(handle);
    return answered;
}
