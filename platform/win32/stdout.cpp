// Windows edition of platform/stdout.h. Handles are the C runtime's descriptors over system
// handles, so the layers above keep the small integers of the POSIX edition.

#include "platform/stdout.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/win32/wide_text.h"

namespace {

// A program of the window subsystem starts without standard handles.
int standard_handle(int descriptor) {
    intptr_t handle = _get_osfhandle(descriptor);
    return handle == -1 || handle == -2 ? -1 : descriptor;
}

}  // namespace

int platform_stdout_handle() {
    return standard_handle(1);
}

int platform_stderr_handle() {
    return standard_handle(2);
}

namespace {
// Set once standard error should be written at its end (a file shared with another process).
bool stderr_appends = false;
}  // namespace

void platform_stderr_append() {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(2));
    stderr_appends = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

int platform_open_log(const char* name, bool fresh) {
    if (!name || !name[0])
        return -1;
    // Write sharing: a second client, or the player's editor, may open the log while we write it.
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write go to the end, as O_APPEND.
    DWORD access = fresh ? GENERIC_WRITE : (FILE_APPEND_DATA | SYNCHRONIZE);
    HANDLE handle = CreateFileW(win32_wide(name).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                fresh ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32_record_last_error();
        return -1;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | (fresh ? 0 : _O_APPEND));
    if (descriptor < 0)
        CloseHandle(handle);
    return descriptor;
}

bool platform_write(int handle, const void* data, size_t size) {
    if (handle < 0)
        return false;
    if (size == 0)
        return true;
    HANDLE os = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (os == INVALID_HANDLE_VALUE || size > 0xFFFFFFFFu)
        return false;
    DWORD written = 0;
    if (handle == 2 && stderr_appends) {
        // An offset of all ones writes at the file's current end, as O_APPEND does.
        OVERLAPPED at_end{};
        at_end.Offset = 0xFFFFFFFF;
        at_end.OffsetHigh = 0xFFFFFFFF;
        return WriteFile(os, data, static_cast<DWORD>(size), &written, &at_end) && written == size;
    }
    return WriteFile(os, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

void platform_close(int handle) {
    if (handle > 2)
        _close(handle);
}
