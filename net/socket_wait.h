#pragma once
// Sleeps until a registry socket has input (or TLS already holds decrypted bytes) or wait_ms passes,
// so a loop that runs main-loop passes back to back does not spin while its peers are quiet.
void wait_for_socket_activity(int wait_ms);
