/*
 * Filesystem and browser helpers over the platform layer. velk_recursive_mkdir walks a path
 * component by component, building each prefix with forward slashes and making sure it exists as a
 * directory. velk_filename_get_file_info copies a stat result into velk_file_info. velk_http_fork
 * logs an address and opens it in the browser.
 */
#include "foundation/files.h"

#include <cctype>
#include <cstring>
#include <string>

#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "platform/browser.h"
#include "platform/fs.h"

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Length of the part of the path that is not itself a directory to create: a network-path prefix
// ("//"), a drive ("X:") or the root separator.
size_t root_length(const char* path) {
    // Examples: "//host/share" gives 2, "C:\dir" gives 2, "/usr" gives 1 and "dir/sub" gives 0.
    if (is_separator(path[0]) && path[1] == path[0])
        return 2;
    if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return 2;
    if (is_separator(path[0]))
        return 1;
    return 0;
}

// Fails if the prefix exists as something other than a directory. Otherwise it creates the
// directory, and if creation fails it still succeeds when a directory is there now.
bool ensure_directory(const std::string& prefix, int mode) {
    platform_file_stat info;
    if (platform_stat(prefix.c_str(), &info))
        return info.is_dir;
    if (platform_mkdir(prefix.c_str(), mode))
        return true;
    // Someone else may have created it in the meantime.
    return platform_stat(prefix.c_str(), &info) && info.is_dir;
}

}  // namespace

bool velk_recursive_mkdir(const char* path, int mode, string_buffer* error) {
    if (!path) {
        library_code_notify("Error in velk_recursive_mkdir(), NULL path.", NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    size_t length = strlen(path);
    // Either separator is accepted; the prefixes are built with "/", which every platform takes.
    size_t at = root_length(path);
    std::string prefix(path, at);
    for (char& c : prefix)
        if (c == '\\')
            c = '/';
    // Each round turns a run of separators into as many "/" characters, then adds one component
    // and checks the prefix. For example, "a\b" checks "a" and then "a/b".
    while (at < length) {
        while (at < length && is_separator(path[at])) {
            prefix += '/';
            at++;
        }
        if (at >= length)
            break;
        while (at < length && !is_separator(path[at])) prefix += path[at++];
        // On failure, the prefix that could not be made is appended to error, and later components
        // are not tried.
        if (!ensure_directory(prefix, mode)) {
            if (error)
                error->append(prefix.c_str());
            return false;
        }
    }
    return true;
}

bool velk_filename_get_file_info(const char* path, velk_file_info* result) {
    if (!result) {
        library_code_notify("Error in velk_filename_get_file_info(), NULL dest.", NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    *result = velk_file_info();
    platform_file_stat info;
    if (!path || !platform_stat(path, &info))
        return false;
    result->is_dir = info.is_dir;
    result->is_file = info.is_file;
    result->size = info.size;
    result->modified_seconds = info.modified_seconds;
    return true;
}

bool velk_http_fork(const char* address) {
    if (!address)
        address = "";
    string_buffer report("velk_http_fork() - '");
    report.append(address);
    report.append("'.");
    library_code_notify(report.c_str(), NOTIFY_INFO, MODULE_CORE);
    std::string url;
    if (!strstr(address, "://"))
        url = "http://";
    url += address;
    return platform_open_url(url.c_str());
}
