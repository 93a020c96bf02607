#pragma once
// Hands a web address to the system's browser.

// Starts the desktop's handler for the address (xdg-open on POSIX) without waiting for it.
// False when the handler cannot be started, or the address is refused (empty, starts with "-",
// contains control characters).
bool platform_open_url(const char* url);
