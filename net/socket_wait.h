#pragma once
#include "platform/socket.h"

// Sleeps until a registry socket has input (or TLS already holds decrypted bytes) or wait_ms passes,
// so a loop that runs main-loop passes back to back does not spin while its peers are quiet. also is
// one more handle to wake on (a socket_wakeup's), or platform_socket_invalid.
void wait_for_socket_activity(int wait_ms, platform_socket also = platform_socket_invalid);
