// A fresh folder under the system's temporary folder, for tests on every platform (mkdtemp is POSIX
// only).
#pragma once

#include <string>

// Makes "<temp>/<prefix>_<random>" and returns its path with "/" separators; empty when it failed.
std::string make_temporary_folder(const std::string& prefix);

// Removes a folder and everything in it; quiet when it is already gone.
void remove_temporary_folder(const std::string& path);
