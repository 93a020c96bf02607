#pragma once
// Waiting for input on the registry's sockets.

#include <vector>

#include "platform/socket.h"

// Sleeps until a registry socket has input (or TLS already holds decrypted bytes) or wait_ms passes,
// so a loop that runs main-loop passes back to back does not spin while its peers are quiet. also is
// one more handle to wake on (a socket_wakeup's), or platform_socket_invalid.
void wait_for_socket_activity(int wait_ms, platform_socket also = platform_socket_invalid);

// The registry sockets to wait on for input, for a loop that waits in a toolkit of its own. A listener
// pausing for want of descriptors and a socket that is closing stay readable without being read, and
// are left out (waiting on them would spin). False when TLS already holds decrypted bytes: the next
// read pass has input without waiting.
bool sockets_to_wait_on(std::vector<platform_socket>* handles, bool* skipped_paused_listener = nullptr);
