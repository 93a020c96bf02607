/*
 * Implements the shared pieces of the configuration tests declared in its header. config_test
 * gives each test fresh process-wide state and a temporary APPDATA folder whose path becomes root,
 * then undoes both afterwards. The file helpers read and write whole files as raw bytes.
 * expect_well_formed_xml hands a file to the external xmllint tool. recording_view logs each call
 * it receives as a string, and it keeps the fonts it was given so later reads return them.
 */
#include "tests/config/config_test_support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/config_directory.h"
#include "config/system_config.h"
#include "config/zconfig.h"
#include "foundation/log.h"
#include "foundation/test_resets.h"
#include "platform/env.h"

void config_test::SetUp() {
    // The log level is saved before anything changes and restored last in TearDown.
    saved_log_level_ = log_level;
    reset_process_state_for_tests();
    log_level = 3;
    // The optional lets the temporary folder be made per test here and dropped in TearDown, after
    // the state reset.
    appdata_.emplace();
    root = appdata_->root();
    ASSERT_FALSE(root.empty());
}

void config_test::TearDown() {
    // TearDown mirrors SetUp in reverse order: state first, then the folder, then the log level.
    reset_process_state_for_tests();
    appdata_.reset();
    log_level = saved_log_level_;
}

void config_test::set_up_config_directory() {
    ASSERT_TRUE(velk_client_set_up_config_directory("Quorvane"));
}

std::string config_test::config_directory() const {
    return (root / "Quorvane").string();
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // Missing parent folders are created first, so tests can write into char_configs or deeper
    // without preparing them. An existing file is replaced.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> temporary_files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // The name must be longer than four characters, so a file called just .tmp is not counted.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
            names.push_back(name);
        }
    }
    return names;
}

void expect_well_formed_xml(const std::filesystem::path& path, const std::string& context) {
    // A missing xmllint counts as a test failure rather than a skip, so the XML checks cannot pass
    // unnoticed.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "xmllint is not installed (libxml2-utils)";
        return;
    }
    // Single quotes keep a path containing spaces together as one shell argument.
    std::string command = "xmllint --noout '" + path.string() + "'";
    int status = std::system(command.c_str());
    // system returns a wait status. Only a normal exit with code 0 counts as well-formed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << path << " is not well-formed XML " << context;
}

bool recording_view::called(const std::string& call) const {
    for (const std::string& c : calls) {
        if (c == call) {
            return true;
        }
    }
    return false;
}

void recording_view::apply_text_font(const std::string& description, int size) {
    // Records the call as one string, e.g. text_font 'Sans 10' 10, and stores the font so
    // current_text_font reports it back.
    calls.push_back("text_font '" + description + "' " + std::to_string(size));
    text_font = {description, size};
}

void recording_view::apply_button_font(const std::string& description, int size) {
    calls.push_back("button_font '" + description + "' " + std::to_string(size));
    button_font = {description, size};
}

void recording_view::set_menu_check(int menu_id, bool checked) {
    // The boolean is recorded as 1 or 0, e.g. check 5 1.
    calls.push_back("check " + std::to_string(menu_id) + " " + std::to_string(checked ? 1 : 0));
}

void recording_view::redraw_background(int theme, int style) {
    calls.push_back("background " + std::to_string(theme) + " " + std::to_string(style));
}

bool recording_view::start_audio_output() {
    calls.push_back("audio start");
    // The call is recorded even when audio_can_start makes it report failure.
    return audio_can_start;
}
