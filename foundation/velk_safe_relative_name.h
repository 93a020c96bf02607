#pragma once
// Names that come from outside (a sound name from the game server, a file name from the soundpack
// manifest) become paths below a fixed directory. Only plain relative names may: anything that could
// reach outside that directory is refused before it meets the file system.

#include <cstddef>

// True for a relative name made of ordinary components ("ship/engine", "a b/c.ogg"). False for an
// empty name, one starting with "/" or a drive letter ("C:"), one containing a backslash, a NUL byte
// or a ".." component. On refusal *why (when given) points to a short static reason.
bool velk_safe_relative_name(const char* name, size_t length, const char** why = nullptr);
bool velk_safe_relative_name(const char* name, const char** why = nullptr);
