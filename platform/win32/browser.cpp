// Windows edition of platform/browser.h: the shell's "open" verb.

#include "platform/browser.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace {

// Only web addresses: the "open" verb would as readily start a program named by a path.
bool address_acceptable(const char* url) {
    if (!url || !url[0] || url[0] == '-')
        return false;
    for (const char* p = url; *p; p++)
        if (static_cast<unsigned char>(*p) < 32 || *p == 127)
            return false;
    return _strnicmp(url, "http://", 7) == 0 || _strnicmp(url, "https://", 8) == 0;
}

}  // namespace

bool platform_open_url(const char* url) {
    if (!address_acceptable(url))
        return false;
    // The shell may start COM objects for the handler; it asks for an initialised apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE result = ShellExecuteW(nullptr, L"open", win32_wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com))
        CoUninitialize();
    // Values above 32 mean success, by the function's old contract.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
