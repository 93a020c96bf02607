#include "tests/support/temporary_appdata.h"

#include <cstdlib>
#include <fstream>

temporary_appdata::temporary_appdata() {
    const char* old = std::getenv("APPDATA");
    had_appdata_ = old != nullptr;
    saved_appdata_ = had_appdata_ ? old : "";
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_appdata_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        root_ = pattern;
        setenv("APPDATA", root_.c_str(), 1);
    }
}

temporary_appdata::~temporary_appdata() {
    if (had_appdata_) {
        setenv("APPDATA", saved_appdata_.c_str(), 1);
    } else {
        unsetenv("APPDATA");
    }
    if (!root_.empty()) {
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
        out << "  <" << key << ">" << value << "</" << key << ">\n";
    }
    out << "</system_config_list>\n\n";
}
