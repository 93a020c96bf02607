#pragma once
// Directory creation, file information and handing a web address to the browser.

#include <cstdint>

class string_buffer;

// Creates every missing directory of the path ("/" and "\\" both separate). On failure the prefix
// that failed is appended to `error` (when given) and false is returned.
bool velk_recursive_mkdir(const char* path, int mode, string_buffer* error);

struct velk_file_info {
    bool is_dir = false;
    bool is_file = false;
    int64_t size = 0;
    int64_t modified_seconds = 0;
};

// True when the path exists; fills `result`.
bool velk_filename_get_file_info(const char* path, velk_file_info* result);

// Opens the address in the system's browser ("http://" is put in front when it has no "://").
// True when the browser was started.
bool velk_http_fork(const char* address);
