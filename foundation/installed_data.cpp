/*
 * Builds PREFIX/share/quorvane/NAME by removing two path parts from the running executable's path,
 * and returns empty when any step fails or the folder does not exist.
 */
#include "foundation/installed_data.h"

#include "platform/fs.h"
#include "platform/process.h"

std::string installed_data_folder(const char* name) {
    std::string executable;
    if (!platform_executable_path(&executable))
        return std::string();
    size_t slash = executable.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    std::string program_folder = executable.substr(0, slash);
    slash = program_folder.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // For /usr/games/prog, program_folder is /usr/games, so the result is
    // /usr/share/quorvane/NAME.
    std::string folder = program_folder.substr(0, slash) + "/share/quorvane/" + name;
    platform_file_stat stat;
    return platform_stat(folder.c_str(), &stat) && stat.is_dir ? folder : std::string();
}
