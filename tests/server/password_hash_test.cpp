/*
 * Checks check_password against published PBKDF2-HMAC-SHA256 vectors and against records built
 * directly with OpenSSL's PKCS5_PBKDF2_HMAC, then checks that make_password_record yields a hash
 * OpenSSL reproduces from the record's own salt. openssl_record and hex build records in the same
 * hex layout that check_password reads, so both sides are compared on identical input.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "server/password_hash.h"

namespace {

// Lowercase hex, two digits per byte, high nibble first: byte 0xa5 gives "a5". A size of 0 gives
// an empty string.
std::string hex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// A record as OpenSSL's own PBKDF2 makes it: accounts stored before must keep working.
password_record openssl_record(const std::string& password, const std::string& salt, int iterations) {
    // 32 bytes is the SHA-256 output size, and sizeof key is what is passed as the derived key
    // length.
    unsigned char key[32];
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void; a
    // failure is recorded and the record is still built.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                                reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()),
                                iterations, EVP_sha256(), sizeof key, key),
              1);
    password_record record;
    // The salt is stored as hex of its raw bytes, so the 16-byte salt used below becomes 32 hex
    // characters.
    record.salt_hex = hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    record.iterations = iterations;
    record.hash_hex = hex(key, sizeof key);
    return record;
}

TEST(PasswordHash, PublishedVectors) {
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, the first 32 bytes of each derived key.
    password_record passwd{"73616c74", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"};
    EXPECT_TRUE(check_password("passwd", passwd));
    // A one-letter change to the password must be rejected.
    EXPECT_FALSE(check_password("passwe", passwd));
    password_record nacl{"4e61436c", 80000,
                         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"};
    EXPECT_TRUE(check_password("Password", nacl));
}

TEST(PasswordHash, SameAnswersAsOpenSslForEveryKeyLength) {
    // 200 bytes is longer than the 64-byte SHA-256 block, so HMAC has to hash the key down before
    // using it.
    const std::string long_key(200, 'k');
    // The cases cover an empty password, lengths on both sides of the 64-byte block, a long key,
    // and bytes above 127. The explicit length of 12 keeps every byte of the last literal.
    const std::string passwords[] = {"",
                                     "pw",
                                     "loadpass",
                                     std::string(63, 'a'),
                                     std::string(64, 'b'),
                                     std::string(65, 'c'),
                                     long_key,
                                     std::string("\xff\x01 odd bytes", 12)};
    for (const std::string& password : passwords) {
        // Iteration counts 1, 2 and 3 exercise the first rounds of the iteration loop; 1000
        // exercises a longer run.
        for (int iterations : {1, 2, 3, 1000}) {
            password_record stored = openssl_record(password, "sixteen byte slt", iterations);
            EXPECT_TRUE(check_password(password, stored)) << password.size() << " " << iterations;
            // Appending one byte must change the result.
            EXPECT_FALSE(check_password(password + "x", stored)) << password.size() << " " << iterations;
        }
        password_record made;
        // ASSERT, because the record is read right after.
        ASSERT_TRUE(make_password_record(password, 500, &made));
        std::string salt;
        // Decodes the stored hex salt two characters at a time with base-16 stoi, which assumes an
        // even-length salt_hex.
        for (size_t i = 0; i < made.salt_hex.size(); i += 2)
            salt += char(std::stoi(made.salt_hex.substr(i, 2), nullptr, 16));
        EXPECT_EQ(made.hash_hex, openssl_record(password, salt, 500).hash_hex) << password.size();
    }
}

}  // namespace
