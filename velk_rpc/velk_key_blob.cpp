/*
 * Builds and opens key blobs: a 16-byte salt, the first 16 bytes of the key text's SHA-256, then
 * the text, with everything after the salt XORed with pads derived from SHA-256. The scrambling
 * key joins the pass phrase, the version tag and the salt in hex, so the same text under another
 * salt scrambles differently. Opening recomputes the digest, which tells a wrong pass phrase or
 * damage apart from success.
 */
#include "velk_rpc/velk_key_blob.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "velk_rpc/rpc_notify.h"

namespace {
// Writes exactly 2n characters and no terminator; callers pass zero-filled buffers one byte
// longer.
void hex_into(char* out, const uint8_t* bytes, int n) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < n; i++) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
}

std::string blob_key_text(const char* pass_phrase, const uint8_t salt[16]) {
    char salt_hex[33] = {};
    hex_into(salt_hex, salt, 16);
    // A null pass phrase counts as empty; the salt adds 32 lower-case hex characters after the
    // tag.
    return std::string(pass_phrase ? pass_phrase : "") + velk_key_blob_version_tag + salt_hex;
}
}  // namespace

std::string velk_sha256_hex(const void* data, size_t size) {
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const uint8_t*>(data), size, digest);
    char text[2 * SHA256_DIGEST_LENGTH + 1] = {};
    hex_into(text, digest, SHA256_DIGEST_LENGTH);
    return text;
}

bool velk_trivial_crypt_block(uint8_t* dest, int dest_size, const uint8_t* src, int src_length,
                              const char* key) {
    if (!key) {
        rpc_notify(NOTIFY_SOFTFAIL, MODULE_CORE, "Error in velk_trivial_crypt_block(), NULL key.");
        return false;
    }
    if (!src) {
        rpc_notify(NOTIFY_SOFTFAIL, MODULE_CORE, "Error in velk_trivial_crypt_block(), NULL src.");
        return false;
    }
    if (src_length > dest_size) {
        rpc_notify(NOTIFY_SOFTFAIL, MODULE_CORE,
                   "Error in velk_trivial_crypt_block(), out of space in dest, dest size was only %d.",
                   dest_size);
        return false;
    }
    // The key becomes 64 hex characters, and pad block b is the SHA-256 of that text followed by
    // ":b:". For example, byte 70 is in block 2 and is XORed with byte 6 of that pad. XOR with the
    // same pads twice gives back the input, and each byte is read before it is written, so dest
    // may be src.
    const std::string k = velk_sha256_hex(key, strlen(key));
    char block_text[100];
    uint8_t pad[SHA256_DIGEST_LENGTH];
    // src_length is an int, so the block number stays far inside the 32-bit signed range.
    for (int i = 0; i < src_length; i++) {
        if (i % 32 == 0) {
            const int n = snprintf(block_text, sizeof(block_text), "%s:%d:", k.c_str(), i / 32);
            SHA256(reinterpret_cast<const uint8_t*>(block_text), n, pad);
        }
        dest[i] = src[i] ^ pad[i % 32];
    }
    OPENSSL_cleanse(pad, sizeof(pad));
    return true;
}

int velk_open_key_blob(const uint8_t* blob, int size, const char* pass_phrase, uint8_t* out, int out_size) {
    if (!blob || size < velk_key_blob_header_size || out_size < size - velk_key_blob_header_size)
        return 0;
    std::vector<uint8_t> copy(blob, blob + size);
    const std::string key = blob_key_text(pass_phrase, blob);
    // The salt stays plain because it is part of the key; the check value and payload are
    // unscrambled only in the copy, so the caller's blob is not altered.
    const int scrambled = size - 16;
    if (!velk_trivial_crypt_block(copy.data() + 16, scrambled, copy.data() + 16, scrambled, key.c_str()))
        return 0;
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(copy.data() + velk_key_blob_header_size, size - velk_key_blob_header_size, digest);
    int length = 0;
    // Constant-time comparison of the recomputed digest prefix with the stored check value; on a
    // mismatch the length stays 0 and out is not written.
    if (CRYPTO_memcmp(digest, copy.data() + 16, 16) == 0) {
        length = size - velk_key_blob_header_size;
        memcpy(out, copy.data() + velk_key_blob_header_size, length);
    }
    // Zeroed whether or not the blob opened, since it holds the unscrambled text.
    OPENSSL_cleanse(copy.data(), copy.size());
    return length;
}

std::string velk_make_key_blob(const std::string& key_text, const char* pass_phrase, const uint8_t salt[16]) {
    std::vector<uint8_t> blob(velk_key_blob_header_size + key_text.size());
    memcpy(blob.data(), salt, 16);
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(key_text.data()), key_text.size(), digest);
    memcpy(blob.data() + 16, digest, 16);
    memcpy(blob.data() + velk_key_blob_header_size, key_text.data(), key_text.size());
    const std::string key = blob_key_text(pass_phrase, salt);
    const int scrambled = static_cast<int>(blob.size()) - 16;
    velk_trivial_crypt_block(blob.data() + 16, scrambled, blob.data() + 16, scrambled, key.c_str());
    std::string result(reinterpret_cast<const char*>(blob.data()), blob.size());
    OPENSSL_cleanse(blob.data(), blob.size());
    return result;
}
