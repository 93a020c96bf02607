// The process-wide key sets of the client: the root key that certifies servers, and the client's
// own key set. Both come from scrambled blobs compiled into the program, opened on first use; the
// application may replace them with key texts read from files (the system configuration's
// "root_key_file" and "client_key_file"), and tests reset or replace them.
#pragma once

#include <memory>
#include <string>

#include "velk_rpc/vrk.h"

// The pass phrases that open the built-in blobs. They are defaults, not secrets: anyone holding
// the program holds them (and the blobs).
extern const char* const velk_builtin_root_pass_default;
extern const char* const velk_builtin_own_pass_default;

// The root key (public), loaded on first use; null when it cannot be loaded.
const vrk* velk_root_key();
// The client's own key set (private), loaded on first use; null when it cannot be loaded.
const vrk* velk_own_key();
// True when the key carries a valid certificate by the root key.
bool is_certified(const vrk& key);

// Pass phrases for opening the built-in blobs (null keeps the default); takes effect at the next
// load, so call it before first use or after a reset.
void velk_builtin_keys_set_pass_phrases(const char* root_pass, const char* own_pass);
// Replaces a key set (null leaves that one as it is).
void velk_builtin_keys_replace(std::unique_ptr<vrk> root, std::unique_ptr<vrk> own);
// Reads key texts from files: root_file holds a public key text, own_file a private key text. An
// empty or null name keeps that key as it is. False (and a log line) when a file cannot be read or
// its text does not import; nothing is replaced then.
bool velk_builtin_keys_load_files(const char* root_file, const char* own_file);
// The deployment's rules for the peer's key. Every copy of the client holds the client key set, so
// a server presenting a key with the client's own key id is refused; when a server key id is set,
// the server's key must carry exactly that id. A peer key whose modulus has more bits than the limit
// is refused before any check of it (<= 0 restores the default).
constexpr int velk_default_max_peer_key_bits = 4096;
void velk_set_server_key_id(const char* key_id);
const std::string& velk_server_key_id();
void velk_set_max_peer_key_bits(int bits);
int velk_max_peer_key_bits();

// Forgets both key sets, the pass phrases and the peer key rules, so the next use loads the
// built-in blobs again.
void velk_builtin_keys_reset_for_tests();

// Reads a key text file (trailing line ends and blanks removed). False when unreadable or empty.
bool velk_read_key_text_file(const char* file_name, std::string* out_text);
