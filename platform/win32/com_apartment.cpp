// Windows edition only: see com_apartment.h.

#include "platform/win32/com_apartment.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>

#include "platform/win32/wide_text.h"

namespace {

struct thread_apartment {
    HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~thread_apartment() {
        if (SUCCEEDED(joined))
            CoUninitialize();
    }
};

}  // namespace

bool win32_join_com_apartment() {
    thread_local thread_apartment apartment;
    // RPC_E_CHANGED_MODE: the thread is in a single-threaded apartment already (a window's thread);
    // the objects used here are free-threaded, so calls from it work as well.
    return SUCCEEDED(apartment.joined) || apartment.joined == RPC_E_CHANGED_MODE;
}

std::string win32_com_error_text(long result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
    std::string text = win32_error_text(static_cast<unsigned long>(result));
    return text.empty() ? std::string("error ") + code : text + " (" + code + ")";
}
