#include "config/safe_file_save.h"

#include <cerrno>
#include <utility>

#include "foundation/random.h"
#include "foundation/string_buffer.h"
#include "platform/fs.h"

namespace {
constexpr int creation_attempts = 8;
}

velk_safe_file_save::velk_safe_file_save(std::string path) : path_(std::move(path)) {}

velk_safe_file_save::~velk_safe_file_save() {
    abandon();
}

FILE* velk_safe_file_save::open() {
    abandon();
    for (int attempt = 0; attempt < creation_attempts; attempt++) {
        string_buffer name;
        name.append(path_.c_str());
        name.append(".");
        velk_random().base32_text(name, 6);
        name.append(".tmp");
        if (name.overflowed()) {
            return nullptr;
        }
        // "x": never reuse (and so never clobber) a file that already has this name.
        errno = 0;
        file_ = fopen(name.c_str(), "wbx");
        if (file_ != nullptr) {
            temporary_path_ = name.c_str();
            return file_;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

bool velk_safe_file_save::commit() {
    if (file_ == nullptr) {
        return false;
    }
    bool ok = fflush(file_) == 0 && ferror(file_) == 0 && platform_fsync_file(file_);
    ok = fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && platform_rename_replace(temporary_path_.c_str(), path_.c_str())) {
        temporary_path_.clear();
        // The rename lives in the directory: until that is on the disk too, a crash can bring back
        // the old file, or leave none.
        size_t slash = path_.find_last_of('/');
        std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        platform_fsync_directory(directory.c_str());
        return true;
    }
    platform_remove(temporary_path_.c_str());
    temporary_path_.clear();
    return false;
}

void velk_safe_file_save::abandon() {
    if (file_ != nullptr) {
        fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_path_.empty()) {
        platform_remove(temporary_path_.c_str());
        temporary_path_.clear();
    }
}
