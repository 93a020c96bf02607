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
    std::string bin = executable.substr(0, slash);
    slash = bin.rfind('/');
    if (slash == std::string::npos || bin.compare(slash, std::string::npos, "/bin") != 0)
        return std::string();
    std::string folder = bin.substr(0, slash) + "/share/quorvane/" + name;
    platform_file_stat stat;
    return platform_stat(folder.c_str(), &stat) && stat.is_dir ? folder : std::string();
}
