// Data installed with the programs: an executable in PREFIX/games (or PREFIX/bin) finds its files in
// PREFIX/share/quorvane, wherever PREFIX is (/usr, /usr/local, or an unpacked package's folder).
#pragma once

#include <string>

// PREFIX/share/quorvane/NAME when it exists as a folder; empty otherwise (a program run from its
// build folder, say).
std::string installed_data_folder(const char* name);
