// Windows edition of platform/env.h: values in UTF-8 through the wide-character environment.

#include "platform/env.h"

#include <windows.h>

#include <cstdlib>

#include "platform/win32/wide_text.h"

bool platform_getenv(const char* name, std::string* out) {
    if (!name || !name[0])
        return false;
    std::wstring wide_name = win32_wide(name);
    SetLastError(0);
    DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) {
        // An empty value reports length 0 without an error; a missing one sets the error.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return false;
        if (out)
            out->clear();
        return true;
    }
    std::wstring value(needed, L'\0');
    DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    if (length >= needed)
        return false;  // changed in between by another thread
    if (out)
        *out = win32_utf8(value.c_str(), static_cast<int>(length));
    return true;
}

// The C runtime keeps a copy of the environment for getenv; both are changed so that code reading
// either sees the same value. The runtime cannot hold an empty value, the system can.
bool platform_setenv(const char* name, const char* value) {
    if (!name || !name[0] || !value)
        return false;
    std::wstring wide_name = win32_wide(name);
    std::wstring wide_value = win32_wide(value);
    // The runtime passes its change on to the system, removing the variable for an empty value:
    // the system's own call comes last.
    _wputenv_s(wide_name.c_str(), wide_value.c_str());
    return SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str()) != 0;
}

bool platform_unsetenv(const char* name) {
    if (!name || !name[0])
        return false;
    std::wstring wide_name = win32_wide(name);
    _wputenv_s(wide_name.c_str(), L"");
    return SetEnvironmentVariableW(wide_name.c_str(), nullptr) || GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}
