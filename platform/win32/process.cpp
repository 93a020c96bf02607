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

namespace {

// One argument quoted so that the child's CommandLineToArgvW (and the C runtime) reads it back
// unchanged: backslashes are literal except before a quote, where they are doubled.
void append_quoted(std::wstring* line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += argument;
        return;
    }
    *line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        *line += c;
    }
    line->append(backslashes * 2, L'\\');
    *line += L'"';
}

}  // namespace

int platform_run_program(const std::vector<std::string>& argv, int timeout_ms) {
    if (argv.empty() || argv[0].empty())
        return -1;
    std::wstring line;
    for (const std::string& argument : argv) {
        if (!line.empty())
            line += L' ';
        append_quoted(&line, win32_wide(argument));
    }
    // No input and the output discarded: the child's standard handles are the null device.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr);
    if (null_device == INVALID_HANDLE_VALUE) {
        win32_record_last_error();
        return -1;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
    PROCESS_INFORMATION process{};
    // No application name: the system looks argv[0] up on PATH (adding ".exe") as posix_spawnp does.
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &process);
    if (!started)
        win32_record_last_error();
    CloseHandle(null_device);
    if (!started)
        return -1;
    CloseHandle(process.hThread);
    DWORD waited = WaitForSingleObject(process.hProcess, timeout_ms < 0 ? 0 : static_cast<DWORD>(timeout_ms));
    DWORD exit_code = 0;
    bool ended = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &exit_code) &&
                 exit_code != STILL_ACTIVE;
    CloseHandle(process.hProcess);
    // A program ended by an unhandled exception exits with the exception's code (0xC0000005 and
    // the like): the Windows form of "ended by a signal".
    if (!ended || exit_code >= 0xC0000000u)
        return -1;
    return static_cast<int>(exit_code);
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

namespace {

void (*stop_handler)() = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (stop_handler)
                stop_handler();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void platform_on_stop_request(void (*handler)()) {
    stop_handler = handler;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool platform_on_pause_signals(void (*)(bool)) {
    return false;
}
