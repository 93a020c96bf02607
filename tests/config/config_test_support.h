#pragma once
// Shared pieces of the configuration tests: a private configuration directory per test, file
// helpers, and a view that records what the settings apply.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/character_config_view.h"
#include "tests/support/temporary_appdata.h"

// Each test gets its own temporary folder as "APPDATA", fresh process-wide configuration state,
// and log level 3 so that every report is visible to log_capture.
class config_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sets up "<temporary folder>/Quorvane" as the configuration directory.
    void set_up_config_directory();
    std::string config_directory() const;

    std::filesystem::path root;

  private:
    int saved_log_level_ = 1;
    std::optional<temporary_appdata> appdata_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Files in the folder whose names end in ".tmp".
std::vector<std::string> temporary_files_in(const std::filesystem::path& folder);
// Checks with `xmllint --noout` (libxml2-utils, installed by scripts/setup) that the file is
// well-formed XML.
void expect_well_formed_xml(const std::filesystem::path& path, const std::string& context = "");

// Runs `save` while files may grow to at most `limit` bytes (writes past it fail with EFBIG);
// returns what `save` returned.
template <typename Save>
bool with_file_size_limit(long limit, Save save);

class recording_view : public character_config_view {
  public:
    std::vector<std::string> calls;
    character_font text_font{"Monospace 11", 11};
    character_font button_font{"Sans 8", 8};
    bool audio_can_start = true;

    void clear() { calls.clear(); }
    bool called(const std::string& call) const;

    character_font current_text_font() override { return text_font; }
    character_font current_button_font() override { return button_font; }
    void apply_text_font(const std::string& description, int size) override;
    void apply_button_font(const std::string& description, int size) override;
    void set_menu_check(int menu_id, bool checked) override;
    void set_button_tooltips(bool enabled) override { record("tooltips", enabled); }
    void set_compact_spacing(bool compact) override { record("compact", compact); }
    void set_ansi_palette(int setting) override { record("palette", setting); }
    void set_keypad_walking(bool enabled) override { record("keypad", enabled); }
    void set_last_command_selection(bool enabled) override { record("pushthrough", enabled); }
    void set_url_hotlinking(bool enabled) override { record("urls", enabled); }
    void set_main_scrollbar(bool shown) override { record("scrollbar", shown); }
    void set_channel_window(bool shown) override { record("channel_window", shown); }
    void set_scanner_scale(int pixels_per_ly) override { record("scanner_scale", pixels_per_ly); }
    void request_relayout() override { calls.push_back("relayout"); }
    void redraw_buttons(int theme) override { record("buttons", theme); }
    void redraw_background(int theme, int style) override;
    bool start_audio_output() override;
    void stop_audio_output() override { calls.push_back("audio stop"); }

  private:
    void record(const char* what, int value) {
        calls.push_back(std::string(what) + " " + std::to_string(value));
    }
};

#include "tests/config/config_test_support_inl.h"
