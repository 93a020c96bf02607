#include "server/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace {

constexpr int salt_bytes = 16;
constexpr int key_bytes = 32;

std::string to_hex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

bool from_hex(const std::string& text, std::vector<unsigned char>* data) {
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

bool derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* key) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), key_bytes, key) == 1;
}

}  // namespace

bool make_password_record(const std::string& password, int iterations, password_record* record) {
    std::vector<unsigned char> salt(salt_bytes);
    unsigned char key[key_bytes];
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
    if (record.iterations < 1 || !from_hex(record.salt_hex, &salt) || !from_hex(record.hash_hex, &expected) ||
        expected.size() != key_bytes)
        return false;
    if (!derive(password, salt, record.iterations, key))
        return false;
    bool same = CRYPTO_memcmp(key, expected.data(), key_bytes) == 0;
    OPENSSL_cleanse(key, sizeof key);
    return same;
}
