#pragma once
// Windows edition only: COM for the platform's own use. Every thread that calls into a COM object
// joins the process's multithreaded apartment first, once, and leaves it when the thread ends.

#include <string>

// True when this thread may use COM objects made in the multithreaded apartment (also when the
// thread had already joined an apartment of its own, as a window's thread does).
bool win32_join_com_apartment();

// A COM failure code as "<the system's text> (0x8...)", for log lines and reasons.
std::string win32_com_error_text(long result);
