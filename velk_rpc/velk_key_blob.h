// The scrambled key blob (16 bytes of salt, a 16-byte check value, then the scrambled key text)
// and the symmetric scrambler behind it. Scrambling hides key texts from casual reading of a
// binary; it is not encryption: the pass phrase travels with the program.
#pragma once

#include <cstdint>
#include <string>

constexpr int velk_key_blob_header_size = 32;
// Part of every blob's scrambling key; changing it invalidates every blob made before.
constexpr const char* velk_key_blob_version_tag = "vkb01";

// Scrambles or unscrambles (the same call does both) src into dest, which may be the same buffer.
// Returns false on a null key or source, or when dest is too small.
bool velk_trivial_crypt_block(uint8_t* dest, int dest_size, const uint8_t* src, int src_length,
                              const char* key);

// Opens a blob into out (room for at least size - 32 bytes). Returns the payload length, 0 when the
// blob does not open (too small, wrong pass phrase, damaged).
int velk_open_key_blob(const uint8_t* blob, int size, const char* pass_phrase, uint8_t* out, int out_size);

// Builds a blob of a key text with the given 16 bytes of salt.
std::string velk_make_key_blob(const std::string& key_text, const char* pass_phrase, const uint8_t salt[16]);

// Lower-case hexadecimal of the SHA-256 digest of a text.
std::string velk_sha256_hex(const void* data, size_t size);
