// Windows edition of platform/process.h.

#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/wide_text.h"

int platform_process_id() {
    return static_cast<int>(GetCurrentProcessId());
}

bool platform_process_start_time(int pid, uint64_t* start) {
    if (pid <= 0 || !start)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    FILETIME created, exited, kernel, user;
    DWORD exit_code = 0;
    // A process that has ended keeps its id while a handle to it is open: it must still run.
    bool running = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE &&
                   GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!running)
        return false;
    *start = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return true;
}

double platform_process_cpu_seconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto seconds = [](const FILETIME& time) {
        return double((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

bool platform_executable_path(std::string* out) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return false;
        if (length < path.size()) {
            if (out)
                *out = win32_program_path(path.c_str(), static_cast<int>(length));
            return true;
        }
        if (path.size() >= 32768)
            return false;
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> platform_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide && count == argc) {
        for (int i = 0; i < count; ++i)
            arguments.push_back(win32_utf8(wide[i]));
    } else {
        // The runtime split the line differently (or could not): keep what main() was given.
        for (int i = 0; i < argc && argv && argv[i]; ++i)
            arguments.emplace_back(argv[i]);
    }
    if (wide)
        LocalFree(wide);
    return arguments;
}
