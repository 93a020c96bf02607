/*
 * Makes a temporary folder by trying up to 100 random names until one can be created, and removes
 * a folder tree while ignoring errors.
 */
#include "tests/support/temporary_folder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/entropy.h"
#include "platform/fs.h"

std::string make_temporary_folder(const std::string& prefix) {
    std::error_code error;
    std::string base = std::filesystem::temp_directory_path(error).generic_string();
    if (error)
        return std::string();
    // Trailing slashes are trimmed so that the joined path has a single separator.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t random = 0;
        if (!platform_entropy(&random, sizeof random))
            return std::string();
        char suffix[24];
        // Sixteen lowercase hex digits, zero-padded: a random value of 255 gives
        // "00000000000000ff".
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random));
        std::string path = base + "/" + prefix + "_" + suffix;
        // A name that is already taken makes mkdir fail and a new one is drawn; mode 0700 limits
        // the folder to its owner.
        if (platform_mkdir(path.c_str(), 0700))
            return path;
    }
    return std::string();
}

void remove_temporary_folder(const std::string& path) {
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(path), ignored);
}
