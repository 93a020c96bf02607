/*
 * Stores passwords as PBKDF2-HMAC-SHA256 records: a random 16-byte salt, an iteration count and
 * the 32-byte derived key, with both byte strings as lower-case hex. make_password_record draws
 * the salt and derives the key; check_password decodes a record, derives again with its salt and
 * count, and compares. hmac_sha256 prepares the keyed states once so that derive's loop reuses
 * them. Keys, pads and digests are wiped with OPENSSL_cleanse once used.
 */
#include "server/password_hash.h"

// The one-shot SHA-256 calls are deprecated in OpenSSL 3 in favour of EVP, whose context copies cost
// more than the hashing itself at 32 bytes a step.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>
#include <vector>

namespace {

constexpr int salt_bytes = 16;
constexpr int key_bytes = 32;

std::string to_hex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        // High nibble first: the byte 0x3f becomes "3f".
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

bool from_hex(const std::string& text, std::vector<unsigned char>* data) {
    // Only lower-case digits decode, the form to_hex writes; an odd length or any other character
    // makes the whole decode fail.
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        return false;
    data->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = nibble(text[i]), low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        data->push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

// HMAC-SHA256 with the key's two padded blocks hashed once: each use then costs two compressions.
class hmac_sha256 {
  public:
    explicit hmac_sha256(const std::string& key) {
        unsigned char block[SHA256_CBLOCK] = {};
        // A key longer than one 64-byte block is hashed down first; a shorter one ends up zero
        // padded, since block starts zeroed.
        if (key.size() > SHA256_CBLOCK)
            SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block);
        else
            std::memcpy(block, key.data(), key.size());
        unsigned char pad[SHA256_CBLOCK];
        for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = static_cast<unsigned char>(block[i] ^ 0x36);
        SHA256_Init(&inner_);
        SHA256_Update(&inner_, pad, sizeof pad);
        for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = static_cast<unsigned char>(block[i] ^ 0x5c);
        SHA256_Init(&outer_);
        SHA256_Update(&outer_, pad, sizeof pad);
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(pad, sizeof pad);
    }
    ~hmac_sha256() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }
    // out: SHA256_DIGEST_LENGTH bytes; it may be the same memory as the second part.
    void sign(const unsigned char* first, size_t first_size, const unsigned char* second, size_t second_size,
              unsigned char* out) const {
        // Works on a copy, so the prepared states stay untouched and one object signs many times.
        // out is written only by the last SHA256_Final, after both inputs are absorbed, which lets
        // derive pass u as both input and output.
        SHA256_CTX context = inner_;
        SHA256_Update(&context, first, first_size);
        if (second_size > 0)
            SHA256_Update(&context, second, second_size);
        unsigned char inner_digest[SHA256_DIGEST_LENGTH];
        SHA256_Final(inner_digest, &context);
        context = outer_;
        SHA256_Update(&context, inner_digest, sizeof inner_digest);
        SHA256_Final(out, &context);
        OPENSSL_cleanse(&context, sizeof context);
    }

  private:
    SHA256_CTX inner_, outer_;
};

// PBKDF2 (RFC 8018) with HMAC-SHA256, one block: the derived key is one digest long.
static_assert(key_bytes == SHA256_DIGEST_LENGTH);
bool derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* key) {
    if (iterations < 1)
        return false;
    const hmac_sha256 mac(password);
    // The big-endian block number 1: U1 = HMAC(password, salt || 1), each later U is the HMAC of
    // the one before, and the key is their XOR. With iterations 1 the key is U1.
    const unsigned char block_index[4] = {0, 0, 0, 1};
    unsigned char u[SHA256_DIGEST_LENGTH];
    mac.sign(salt.data(), salt.size(), block_index, sizeof block_index, u);
    std::memcpy(key, u, sizeof u);
    for (int round = 1; round < iterations; ++round) {
        mac.sign(u, sizeof u, nullptr, 0, u);
        for (size_t i = 0; i < sizeof u; ++i) key[i] ^= u[i];
    }
    OPENSSL_cleanse(u, sizeof u);
    return true;
}

}  // namespace

bool make_password_record(const std::string& password, int iterations, password_record* record) {
    std::vector<unsigned char> salt(salt_bytes);
    unsigned char key[key_bytes];
    // RAND_bytes returns 1 on success; on any failure the record is left unchanged.
    if (iterations < 1 || RAND_bytes(salt.data(), salt_bytes) != 1)
        return false;
    if (!derive(password, salt, iterations, key))
        return false;
    record->salt_hex = to_hex(salt.data(), salt.size());
    record->iterations = iterations;
    record->hash_hex = to_hex(key, key_bytes);
    OPENSSL_cleanse(key, sizeof key);
    return true;
}

bool check_password(const std::string& password, const password_record& record) {
    std::vector<unsigned char> salt, expected;
    unsigned char key[key_bytes];
    // A record with no iterations, malformed hex or a hash that is not 32 bytes long never
    // matches; the salt length is not checked.
    if (record.iterations < 1 || !from_hex(record.salt_hex, &salt) || !from_hex(record.hash_hex, &expected) ||
        expected.size() != key_bytes)
        return false;
    if (!derive(password, salt, record.iterations, key))
        return false;
    // CRYPTO_memcmp looks at all 32 bytes whatever the first difference, so timing does not show
    // how much of the key matched.
    bool same = CRYPTO_memcmp(key, expected.data(), key_bytes) == 0;
    OPENSSL_cleanse(key, sizeof key);
    return same;
}
