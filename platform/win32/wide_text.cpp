/*
 * Converts text between UTF-8 and UTF-16 with the system's code-page functions, turns Win32 error
 * codes into text, and keeps a per-thread record of the last Win32 error. Each conversion first
 * asks the system for the needed length, then converts into a string of exactly that size.
 * platform_error_text uses the record only while errno still holds the value win32_record_error
 * set, so recording must follow the failing call before anything else touches errno.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/fs.h"

// The length excludes the terminator, so the converted string carries no trailing L'\0'; null
// input, empty input and a failed conversion all give an empty string.
std::wstring win32_wide(const char* utf8) {
    if (!utf8 || !utf8[0])
        return std::wstring();
    int length = static_cast<int>(std::strlen(utf8));
    int needed = MultiByteToWideChar(CP_UTF8, 0, utf8, length, nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, length, out.data(), needed);
    return out;
}

std::wstring win32_wide(const std::string& utf8) {
    return win32_wide(utf8.c_str());
}

std::string win32_utf8(const wchar_t* wide, int length) {
    if (!wide || length == 0)
        return std::string();
    // A negative length means a null-terminated string, e.g. win32_utf8(L"ab") measures 2
    // characters.
    if (length < 0)
        length = static_cast<int>(wcslen(wide));
    int needed = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::string();
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), needed, nullptr, nullptr);
    return out;
}

std::string win32_utf8(const std::wstring& wide) {
    return win32_utf8(wide.c_str(), static_cast<int>(wide.size()));
}

// Bytes are swapped one by one; UTF-8 never uses the backslash byte inside a multibyte character,
// so only real separators change.
std::string win32_program_path(const wchar_t* wide, int length) {
    std::string path = win32_utf8(wide, length);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string win32_error_text(unsigned long code) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (length > 0 && text) {
        out = win32_utf8(text, static_cast<int>(length));
        // Drops the line end and full stop FormatMessage puts after system messages, e.g. "Access
        // is denied.\r\n" becomes "Access is denied".
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
            out.pop_back();
    }
    if (text)
        LocalFree(text);
    // An unknown code, or a message that was only line ends, still gives a readable text with the
    // number.
    if (out.empty())
        out = "Windows error " + std::to_string(code);
    return out;
}

namespace {

// The last recorded Win32 error of this thread and the errno it was shown as; platform_error_text
// prefers the Win32 text while errno has not moved on since.
thread_local unsigned long recorded_code = 0;
thread_local int recorded_errno = 0;

// Codes not listed fall to EIO, so every recorded failure leaves errno non-zero.
int errno_for(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        default:
            return EIO;
    }
}

}  // namespace

void win32_record_error(unsigned long code) {
    recorded_code = code;
    recorded_errno = errno_for(code);
    errno = recorded_errno;
}

void win32_record_last_error() {
    win32_record_error(GetLastError());
}

// Example: after a sharing violation errno is EACCES and the Win32 text is shown; if a later C
// call sets errno to ENOENT, strerror's text is used instead.
std::string platform_error_text() {
    int error = errno;
    if (recorded_code != 0 && error == recorded_errno)
        return win32_error_text(recorded_code);
    char buffer[256];
    if (strerror_s(buffer, sizeof buffer, error) != 0)
        return "unknown error";
    return buffer;
}
