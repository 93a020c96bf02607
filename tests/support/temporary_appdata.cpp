/*
 * Points the APPDATA variable at a fresh temporary folder while the object lives, remembering
 * whether it had a value so the destructor can restore or unset it. It also writes quorvane.cfg as
 * a flat XML list of settings.
 */
#include "tests/support/temporary_appdata.h"

#include <fstream>

#include "platform/env.h"
#include "tests/support/temporary_folder.h"

temporary_appdata::temporary_appdata() {
    had_appdata_ = platform_getenv("APPDATA", &saved_appdata_);
    std::string folder = make_temporary_folder("qv_appdata");
    // When the folder could not be made, APPDATA is left as it was and root_ stays empty.
    if (!folder.empty()) {
        root_ = std::filesystem::u8path(folder);
        platform_setenv("APPDATA", folder.c_str());
    }
}

temporary_appdata::~temporary_appdata() {
    if (had_appdata_) {
        platform_setenv("APPDATA", saved_appdata_.c_str());
    } else {
        platform_unsetenv("APPDATA");
    }
    if (!root_.empty()) {
        // Errors are ignored, so a folder that is already gone does not make the destructor throw.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

void write_system_config(const std::filesystem::path& directory,
                         const std::vector<std::pair<std::string, std::string>>& settings) {
    std::filesystem::create_directories(directory);
    std::ofstream out(directory / "quorvane.cfg");
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        << "<system_config_list>\n";
    for (const auto& [key, value] : settings) {
        // Each setting becomes one element named by its key, in the order given.
        out << "  <" << key << ">" << value << "</" << key << ">\n";
    }
    out << "</system_config_list>\n\n";
}
