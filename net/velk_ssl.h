#pragma once
// The process-wide TLS contexts. The client context (cipher list "HIGH:@STRENGTH:!aNULL", no
// certificate verification: the RPC channel authenticates the peer) makes every TLS object of the
// connecting side; the server context makes those of accepted connections.

#include <cstddef>

struct ssl_st;
struct ssl_ctx_st;

// Starts the TLS library and makes the client context: 1 on success, 0 on failure. Later calls
// return 1 at once.
int init_ssl();
// The same as a main-loop start-up hook (velk_main_loop_set_tls_startup).
bool velk_ssl_network_startup();

// The client context, or null before a successful init_ssl.
ssl_ctx_st* velk_ssl_client_context();

// Makes the server context for accepting connections: certificate and private key from PEM files
// when both are given, else a self-signed RSA certificate made in memory. Later calls return true
// at once while a server context exists.
bool velk_ssl_server_startup(const char* certificate_file, const char* key_file);
ssl_ctx_st* velk_ssl_server_context();

// Takes the oldest error of the TLS library's queue as text ("(no ssl error)" when it is empty) and
// clears the rest of the queue.
void velk_ssl_error_string(char* out, size_t size);

// Tests only: frees both contexts, so the next start-up makes them again.
void velk_ssl_reset_for_tests();
