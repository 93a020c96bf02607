// Windows edition of platform/terminal.h. Standard input is a console, a pipe or a file; each
// tells differently whether a read would wait.

#include "platform/terminal.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace {

HANDLE input_handle() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// Console input comes as key events; only a finished line (Enter) can be read without waiting,
// since line input waits for it. The typed characters wait in the console meanwhile.
bool console_line_ready(HANDLE handle) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(handle, &count) || count == 0)
        return false;
    INPUT_RECORD records[256];
    DWORD seen = 0;
    if (!PeekConsoleInputW(handle, records, count < 256 ? count : 256, &seen))
        return false;
    for (DWORD i = 0; i < seen; ++i)
        if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown &&
            (records[i].Event.KeyEvent.uChar.UnicodeChar == L'\r' || records[i].Event.KeyEvent.uChar.UnicodeChar == 26))
            return true;
    return false;
}

// What a console read gave beyond the caller's buffer.
std::string waiting;

// Console text is read as UTF-16 and handed on as UTF-8, CR LF as LF.
int read_console(HANDLE handle, void* buffer, size_t size) {
    if (waiting.empty()) {
        wchar_t wide[1024];
        DWORD got = 0;
        if (!ReadConsoleW(handle, wide, 1024, &got, nullptr) || got == 0)
            return 0;
        for (wchar_t c : std::wstring(wide, got))
            if (c == 26)
                return 0;  // Ctrl+Z: the console's end of input
        std::string text = win32_utf8(wide, static_cast<int>(got));
        for (char c : text)
            if (c != '\r')
                waiting += c;
    }
    size_t n = waiting.size() < size ? waiting.size() : size;
    waiting.copy(static_cast<char*>(buffer), n);
    waiting.erase(0, n);
    return static_cast<int>(n);
}

}  // namespace

bool platform_stdin_is_terminal() {
    return is_console(input_handle());
}

void platform_stdin_set_echo(bool on) {
    HANDLE handle = input_handle();
    DWORD mode = 0;
    if (!is_console(handle) || !GetConsoleMode(handle, &mode))
        return;
    SetConsoleMode(handle, on ? (mode | ENABLE_ECHO_INPUT) : (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)));
}

int platform_stdin_read_available(void* buffer, size_t size) {
    HANDLE handle = input_handle();
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || size == 0)
        return 0;
    DWORD wanted = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
    if (is_console(handle))
        return !waiting.empty() || console_line_ready(handle) ? read_console(handle, buffer, size) : -1;
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr))
            return 0;  // the writer has gone: the end of the input
        if (available == 0)
            return -1;
        wanted = available < wanted ? available : wanted;
    }
    DWORD got = 0;
    if (!ReadFile(handle, buffer, wanted, &got, nullptr))
        return 0;
    return static_cast<int>(got);
}
