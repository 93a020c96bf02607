#pragma once
// Salted PBKDF2-SHA256 password hashes. Only the salt, the iteration count and the derived key are ever
// stored; the password itself never leaves the login step.
#include <string>

struct password_record {
    std::string salt_hex;
    int iterations = 0;
    std::string hash_hex;
};

inline constexpr int default_password_iterations = 60000;

// A new record with a fresh random salt; false when the random source or the hash fails.
bool make_password_record(const std::string& password, int iterations, password_record* record);
// Constant-time comparison of the derived key.
bool check_password(const std::string& password, const password_record& record);
