#pragma once
// Windows edition only: the program speaks UTF-8; the wide-character API speaks UTF-16. Every
// file name, environment value and message crosses here.

#include <string>

// UTF-8 to UTF-16. Invalid bytes become U+FFFD, so a bad name reaches the system as a name that
// simply does not exist rather than as a different file.
std::wstring win32_wide(const char* utf8);
std::wstring win32_wide(const std::string& utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string win32_utf8(const wchar_t* wide, int length = -1);
std::string win32_utf8(const std::wstring& wide);

// The system's text for a Win32 error code (GetLastError), without its line end.
std::string win32_error_text(unsigned long code);

// Records a failed Win32 call of this thread: its code for platform_error_text, and errno set to
// the nearest C error so that callers that test errno see a failure too.
void win32_record_error(unsigned long code);
void win32_record_last_error();

// A path the system gave, in the program's form: UTF-8 with "/" separators (the Windows API takes
// either separator; the layers above join and split paths at "/").
std::string win32_program_path(const wchar_t* wide, int length = -1);
