// Windows edition of platform/fs.h: UTF-8 names through the wide-character API.

#include "platform/fs.h"

#include <windows.h>

#include <io.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace {

// Records the thread's last system error for platform_error_text and returns false, so a call site
// can end with `ok ? true : failed()`.
bool failed() {
    win32_record_last_error();
    return false;
}

// Loops because WriteFile takes a DWORD count and may write less than asked; chunks stay at or
// below 1 GiB. A zero-byte write counts as failure so the loop cannot spin forever.
bool write_all(HANDLE handle, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, content.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

int64_t seconds_since_epoch(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    // FILETIME counts 100 ns steps from 1601; the epoch is 11644473600 s later.
    return static_cast<int64_t>(value.QuadPart / 10000000ull) - 11644473600ll;
}

// Picks the largest unit that divides evenly: 2097152 gives "2 MiB", 2048 gives "2 KiB", 1536
// gives "1536 bytes".
std::string size_text(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The system's own full name of an open file or folder (links and ".." resolved), or empty.
std::wstring final_path(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // On success the length excludes the terminator; when the buffer is too small it is the
        // size needed including it, hence the resize and one retry.
        DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return std::wstring();
}

// True when the open file's real location is under the folder `inside` (names compared as the
// file system does, without case).
bool resolves_inside(HANDLE file, const std::string& inside) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    HANDLE folder = CreateFileW(win32_wide(inside).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    std::wstring real_folder = final_path(folder);
    CloseHandle(folder);
    std::wstring real_path = final_path(file);
    if (real_folder.empty() || real_path.empty())
        return false;
    // A trailing separator (as on a drive root) is dropped so that the check below can demand one
    // right after the folder's name.
    if (real_folder.back() == L'\\')
        real_folder.pop_back();
    const size_t n = real_folder.size();
    // The path must be longer than the folder and have a separator at position n: with folder
    // C:\data, C:\data\x passes while C:\database\x and C:\data itself do not.
    return real_path.size() > n && real_path[n] == L'\\' &&
           CompareStringOrdinal(real_path.c_str(), static_cast<int>(n), real_folder.c_str(), static_cast<int>(n),
                                TRUE) == CSTR_EQUAL;
}

// Why the open handle is not a readable regular file within the limits, or empty when it is.
std::string refusal(HANDLE handle, size_t max_bytes, const std::string& inside) {
    BY_HANDLE_FILE_INFORMATION info;
    // Checked first: pipes and character devices are refused before any attribute is read.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return "is not a regular file";
    if (!GetFileInformationByHandle(handle, &info)) {
        win32_record_last_error();
        return "cannot be read: " + platform_error_text();
    }
    // A reparse point is seen here only because the caller opens with FILE_FLAG_OPEN_REPARSE_POINT
    // instead of following it.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "is a symbolic link";
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return "is not a regular file";
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > max_bytes)
        return "is larger than " + size_text(max_bytes);
    // The location check comes last, after the cheaper tests have passed.
    if (!inside.empty() && !resolves_inside(handle, inside))
        return "is outside " + inside;
    return std::string();
}

}  // namespace

bool platform_mkdir(const char* path, int /*mode: Windows folders inherit their parent's rights*/) {
    if (!path)
        return false;
    // The mode is ignored; a null path returns false without recording an error.
    return CreateDirectoryW(win32_wide(path).c_str(), nullptr) ? true : failed();
}

bool platform_getcwd(std::string* out) {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return failed();
    std::wstring buffer(needed, L'\0');
    DWORD length = GetCurrentDirectoryW(needed, buffer.data());
    // The first call's size includes the terminator and the second's length does not; a length at
    // least as large as the buffer is a size request, as when the directory changed between the
    // calls.
    if (length == 0 || length >= needed)
        return failed();
    if (out)
        *out = win32_program_path(buffer.c_str(), static_cast<int>(length));
    return true;
}

bool platform_chdir(const char* path) {
    // A null path short-circuits to false without recording an error.
    return path && (SetCurrentDirectoryW(win32_wide(path).c_str()) ? true : failed());
}

bool platform_stat(const char* path, platform_file_stat* out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !path[0])
        return false;
    if (!GetFileAttributesExW(win32_wide(path).c_str(), GetFileExInfoStandard, &data))
        return failed();
    if (out) {
        out->is_dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Anything that is neither a folder nor a device counts as a regular file.
        out->is_file = !out->is_dir && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
        out->size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        out->modified_seconds = seconds_since_epoch(data.ftLastWriteTime);
    }
    return true;
}

bool platform_rename_replace(const char* from, const char* to) {
    if (!from || !to)
        return false;
    // Write-through: the call returns once the rename is on the disk, which is what the POSIX
    // edition gets from forcing the folder afterwards.
    return MoveFileExW(win32_wide(from).c_str(), win32_wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? true
               : failed();
}

bool platform_fsync_file(FILE* file) {
    // The C library's buffer is pushed to the system first; FlushFileBuffers then forces the
    // system's copy of the same handle to disk.
    if (!file || fflush(file) != 0)
        return false;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    return FlushFileBuffers(handle) ? true : failed();
}

bool platform_fsync_directory(const char* path) {
    // A folder's entries reach the disk with the write-through rename that changed them; there is
    // nothing to force, only to check that the folder is there.
    platform_file_stat info;
    // Succeeds only for an existing folder; a file at the path gives false.
    return platform_stat(path, &info) && info.is_dir;
}

bool platform_remove(const char* path) {
    if (!path)
        return false;
    std::wstring name = win32_wide(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed();
    // remove() takes an empty folder as well as a file.
    bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(name.c_str())
                                                           : DeleteFileW(name.c_str());
    return removed ? true : failed();
}

bool platform_make_private(const char* path) {
    platform_file_stat info;
    // Only checks that the path exists; nothing about access is changed here.
    return platform_stat(path, &info);
}

bool platform_list_directory(const char* path, std::vector<std::string>* names) {
    if (!path || !path[0] || !names)
        return false;
    std::wstring pattern = win32_wide(path);
    // "C:\dir" becomes the pattern "C:\dir\*"; the path is non-empty, so back() is defined.
    if (pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return failed();
    // Cleared only after the search opened, so on failure names keeps what it held.
    names->clear();
    do {
        std::string name = win32_utf8(entry.cFileName);
        if (name != "." && name != "..")
            names->push_back(std::move(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return true;
}

bool platform_create_new_file(const char* path, int /*mode*/, const std::string& content) {
    if (!path)
        return false;
    std::wstring name = win32_wide(path);
    // CREATE_NEW fails when the file exists: one winner across processes, as O_EXCL.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed();
    bool written = write_all(handle, content);
    // The error is recorded before CloseHandle and DeleteFileW, which may change the last error.
    if (!written)
        win32_record_last_error();
    CloseHandle(handle);
    if (!written)
        DeleteFileW(name.c_str());
    return written;
}

bool platform_read_file_start(const char* path, size_t most, std::string* out) {
    if (!path || !out)
        return false;
    HANDLE handle = CreateFileW(win32_wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed();
    // Reads at most `most` bytes; a shorter file ends the loop at the zero-byte read and the
    // result is cut to what arrived.
    std::string buffer(most, '\0');
    size_t done = 0;
    bool ok = true;
    while (done < most) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(most - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handle, buffer.data() + done, chunk, &got, nullptr)) {
            ok = failed();
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    CloseHandle(handle);
    // On failure *out is left unchanged.
    if (!ok)
        return false;
    buffer.resize(done);
    *out = std::move(buffer);
    return true;
}

bool platform_overwrite_file(const char* path, const std::string& content) {
    if (!path)
        return false;
    // TRUNCATE_EXISTING empties an existing file and fails when there is none, so this never
    // creates the file.
    HANDLE handle = CreateFileW(win32_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed();
    bool written = write_all(handle, content);
    if (!written)
        win32_record_last_error();
    CloseHandle(handle);
    return written;
}

bool platform_write_file_durably(const std::string& path, const std::string& content, int /*mode*/) {
    // The process id keeps two writers of the same file off each other's temporary file.
    std::wstring temporary = win32_wide(path + ".tmp" + std::to_string(GetCurrentProcessId()));
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed();
    bool written = write_all(handle, content) && FlushFileBuffers(handle);
    // Saved before CloseHandle, which may overwrite the thread's last error.
    DWORD error = written ? 0 : GetLastError();
    CloseHandle(handle);
    // The content reaches disk before the rename, so the target holds either its old content or
    // all of the new.
    if (written && !MoveFileExW(temporary.c_str(), win32_wide(path).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        // The temporary file is removed on every failure, including a failed rename.
        DeleteFileW(temporary.c_str());
        win32_record_error(error);
    }
    return written;
}

bool platform_read_regular_file(const std::string& path, size_t max_bytes, std::string* contents,
                                std::string* why, const std::string& inside) {
    // FILE_FLAG_OPEN_REPARSE_POINT: a link as the last name is opened itself, and refused, rather
    // than followed; FILE_FLAG_BACKUP_SEMANTICS lets a folder open so that it is refused by its kind.
    HANDLE handle = CreateFileW(win32_wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::string reason;
    if (handle == INVALID_HANDLE_VALUE) {
        win32_record_last_error();
        reason = "cannot be opened: " + platform_error_text();
    } else {
        // The handle's checks run on the opened object itself, so the file cannot be swapped
        // between the check and the read.
        reason = refusal(handle, max_bytes, inside);
    }
    std::string data;
    if (reason.empty()) {
        // The file may grow while it is read: stop one byte past the cap.
        char buffer[16384];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
                win32_record_last_error();
                reason = "cannot be read: " + platform_error_text();
                break;
            }
            if (got == 0)
                break;
            // With max_bytes 10, a read returning 16 bytes into an empty result fails here, even
            // when the size check passed before the file grew.
            if (data.size() + got > max_bytes) {
                reason = "is larger than " + size_text(max_bytes);
                break;
            }
            data.append(buffer, got);
        }
    }
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    // On any refusal *contents is left unchanged and only *why is set.
    if (!reason.empty()) {
        if (why)
            *why = reason;
        return false;
    }
    if (contents)
        *contents = std::move(data);
    return true;
}
