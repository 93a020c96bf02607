/*
 * Exercises the per-character settings manager, which keeps one record per character in memory.
 * Setters change only that record and tell a view what to show, and a record reaches its
 * char_configs file only when saved; switching to another character saves the current one first.
 * The fixture attaches a recording view, so each applied setting becomes a text entry that tests
 * compare in order or search for. Tests that need a fresh manager call reset_for_tests and then
 * attach the view again, because the reset leaves the manager with no view.
 */
#include "config/zconfig.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/system_config.h"
#include "foundation/log_capture.h"
#include "tests/config/config_test_support.h"

namespace {

namespace fs = std::filesystem;

class zconfig_test : public config_test {
  protected:
    void SetUp() override {
        config_test::SetUp();
        set_up_config_directory();
        // The system file is loaded first and the view attached after it, so the default record
        // can take its fonts from the view, as the first test checks.
        velk_client_system_config::instance().load_system_config_file("quorvane.cfg");
        ZConfig::set_view(&view);
    }
    // Ann gives char_configs/Ann.cfg under the config directory.
    fs::path file_of(const std::string& name) const {
        return fs::path(config_directory()) / "char_configs" / (name + ".cfg");
    }
    ZConfig& manager() { return ZConfig::instance(); }

    recording_view view;
};

// An empty or null name yields the default record itself, not a copy, and that record is current
// before any character is chosen.
TEST_F(zconfig_test, the_default_record_copies_the_fonts_in_use) {
    const character_config& defaults = manager().default_config();
    EXPECT_EQ(&manager().current(), &defaults);
    EXPECT_EQ(defaults.font, "Monospace 11");
    EXPECT_EQ(defaults.font_size, 11);
    EXPECT_EQ(defaults.button_font, "Sans 8");
    EXPECT_EQ(defaults.button_font_lsize, 8);
    EXPECT_EQ(defaults.name, "");
    EXPECT_EQ(manager().get_or_load(""), &defaults);
    EXPECT_EQ(manager().get_or_load(nullptr), &defaults);
}

TEST_F(zconfig_test, without_a_view_the_fonts_are_the_initial_global_ones) {
    // After the reset there is no view, so the default record keeps the initial global fonts, an
    // empty face at size 9, and setters only store values.
    ZConfig::reset_for_tests();
    EXPECT_EQ(ZConfig::instance().default_config().font, "");
    EXPECT_EQ(ZConfig::instance().default_config().font_size, 9);
    ZConfig::instance().set_local_echo(0);  // memory only, nothing to apply to
    EXPECT_EQ(ZConfig::instance().current().local_echo, 0);
}

TEST_F(zconfig_test, a_new_character_copies_the_previous_settings_and_is_written_at_the_next_save) {
    // Ann is created from the defaults, and her two changes stay in memory until switching away
    // saves her file.
    manager().setup_default_config("");
    manager().switch_to_character("Ann");
    manager().set_local_echo(0);
    manager().set_input_height(100);
    EXPECT_FALSE(fs::exists(file_of("Ann"))) << "setters change memory only";

    log_capture log;
    // Bob has no file yet, so his record starts as a copy of Ann's values under his own name and
    // is not written until a save.
    manager().switch_to_character("Bob");
    EXPECT_TRUE(log.contains("ZConfig::get_or_load() - creating new config 'Bob' based on 'Ann'\n"));
    EXPECT_TRUE(fs::exists(file_of("Ann"))) << "the previous record is saved before another is loaded";
    EXPECT_EQ(manager().current().name, "Bob");
    EXPECT_EQ(manager().current().local_echo, 0);
    EXPECT_EQ(manager().current().input_height, 100);
    EXPECT_FALSE(fs::exists(file_of("Bob")));
    manager().save_character_config_file();
    ASSERT_TRUE(fs::exists(file_of("Bob")));
    expect_well_formed_xml(file_of("Bob"));

    // Back to Ann: her file is read, not copied from Bob.
    manager().set_input_height(200);
    manager().switch_to_character("Ann");
    EXPECT_TRUE(log.contains("ZConfig::get_or_load() - load of config 'Ann' success.\n"));
    EXPECT_EQ(manager().current().input_height, 100);
}

TEST_F(zconfig_test, the_first_character_is_based_on_the_defaults) {
    log_capture log;
    // With nothing loaded, the base is the default record, whose name is empty, hence ''; 48 is
    // the default input_height.
    character_config* record = manager().get_or_load("Cy");
    EXPECT_TRUE(log.contains("ZConfig::get_or_load() - creating new config 'Cy' based on ''\n"));
    EXPECT_EQ(record->name, "Cy");
    EXPECT_EQ(record->input_height, 48);
    EXPECT_EQ(manager().loaded(), record);
}

TEST_F(zconfig_test, asking_again_for_the_loaded_character_neither_saves_nor_reloads) {
    character_config* first = manager().get_or_load("Ann");
    log_capture log;
    // A second request for the loaded name returns the same pointer without writing a file or
    // reading one.
    EXPECT_EQ(manager().get_or_load("Ann"), first);
    EXPECT_TRUE(log.contains("ZConfig::get_or_load() - got already loaded config 'Ann'.\n"));
    EXPECT_FALSE(fs::exists(file_of("Ann")));
    EXPECT_FALSE(log.contains("trying load"));
}

TEST_F(zconfig_test, a_file_for_another_character_is_not_accepted) {
    write_file(file_of("Dee"),
               "<single_config><name>Eve</name><input_height>300</input_height></single_config>");
    // The name inside the file differs from the one asked for, so the file's values are not taken:
    // the record gets the name Dee and the default height 48.
    character_config* record = manager().get_or_load("Dee");
    EXPECT_EQ(record->name, "Dee");
    EXPECT_EQ(record->input_height, 48);
}

TEST_F(zconfig_test, setup_default_config_makes_the_named_record_current_and_applies_fonts) {
    write_file(file_of("Ann"),
               "<single_config><name>Ann</name><font>Serif 14</font><font_size>14</font_size>"
               "<button_font>Sans 9</button_font><button_font_lsize>9</button_font_lsize>"
               "<compact_mode>1</compact_mode></single_config>");
    // Setting up with a name loads that character and applies its text font, button font and
    // compact mode in that order. With an empty name the default record becomes current and the
    // same three calls are made.
    manager().setup_default_config("Ann");
    EXPECT_EQ(manager().current().name, "Ann");
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"text_font 'Serif 14' 14", "button_font 'Sans 9' 9", "compact 1"}));

    ZConfig::reset_for_tests();
    ZConfig::set_view(&view);
    view.clear();
    ZConfig::instance().setup_default_config("");
    EXPECT_EQ(&ZConfig::instance().current(), &ZConfig::instance().default_config());
    EXPECT_EQ(view.calls.size(), 3u);
}

TEST_F(zconfig_test, the_default_record_is_never_saved) {
    log_capture log;
    // Setters on the default record stay in memory. Saving refuses because no character is loaded,
    // so not even the char_configs directory is created.
    manager().set_local_echo(0);
    manager().save_character_config_file();
    EXPECT_FALSE(fs::exists(fs::path(config_directory()) / "char_configs"));
    EXPECT_TRUE(log.contains("ZConfig::save_character_config_file() - no config loaded, doing nothing.\n"));
}

// One row per setter: a label for failure messages, the call to make, and the view calls it must
// produce in order.
struct setter_case {
    const char* what;
    std::function<void(ZConfig&)> set;
    std::vector<std::string> applied;
};

TEST_F(zconfig_test, each_setter_stores_and_applies) {
    // Rows marked unchanged set the value the fresh record already holds. Some setters then make
    // no view call at all, while others still refresh their check entry. Theme ids with no
    // matching check entry still reach the view.
    const setter_case cases[] = {
        {"tooltips", [](ZConfig& z) { z.set_button_tooltips(0); }, {"check 10 0", "tooltips 0"}},
        {"channel dupe", [](ZConfig& z) { z.set_channel_window_dupe(0); }, {"check 8 0"}},
        {"channel height", [](ZConfig& z) { z.set_channel_window_height(40); }, {"relayout"}},
        {"channel window on",
         [](ZConfig& z) { z.set_channel_window_enable(1); },
         {"check 7 1", "channel_window 1", "relayout"}},
        {"channel window unchanged", [](ZConfig& z) { z.set_channel_window_enable(0); }, {"check 7 0"}},
        {"colour flash", [](ZConfig& z) { z.set_colorflash_enable(0); }, {"check 9 0"}},
        {"push-through", [](ZConfig& z) { z.set_cmd_pushthrough(1); }, {"check 11 1", "pushthrough 1"}},
        {"separator", [](ZConfig& z) { z.set_cmd_separator(0); }, {"check 12 0"}},
        {"compact", [](ZConfig& z) { z.set_compact_mode(1); }, {"check 18 1", "compact 1"}},
        {"palette", [](ZConfig& z) { z.set_font_colors_setting(2); }, {"palette 2"}},
        {"palette unchanged", [](ZConfig& z) { z.set_font_colors_setting(0); }, {}},
        {"input height", [](ZConfig& z) { z.set_input_height(60); }, {"relayout"}},
        {"keypad", [](ZConfig& z) { z.set_keypad_walking(0); }, {"check 14 0", "keypad 0"}},
        {"local echo", [](ZConfig& z) { z.set_local_echo(0); }, {"check 13 0"}},
        {"locking scrollback", [](ZConfig& z) { z.set_locking_scrollback_enable(1); }, {"check 16 1"}},
        {"scrollbar off",
         [](ZConfig& z) { z.set_mw_scrollbar_enable(0); },
         {"check 15 0", "scrollbar 0", "relayout"}},
        {"scrollbar unchanged", [](ZConfig& z) { z.set_mw_scrollbar_enable(1); }, {}},
        {"scanner scale", [](ZConfig& z) { z.set_main_scanner_window_pixels_per_ly(80); }, {}},
        {"urls", [](ZConfig& z) { z.set_url_hotlinking(0); }, {"check 17 0", "urls 0"}},
        {"button theme red", [](ZConfig& z) { z.set_current_theme(2); }, {"check 30 1", "buttons 2"}},
        {"button theme grey", [](ZConfig& z) { z.set_current_theme(90); }, {"check 38 1", "buttons 90"}},
        {"button theme unchanged", [](ZConfig& z) { z.set_current_theme(1); }, {}},
        {"button theme unknown", [](ZConfig& z) { z.set_current_theme(33); }, {"buttons 33"}},
        {"background colour",
         [](ZConfig& z) { z.set_current_background_theme(60); },
         {"check 25 1", "background 60 3"}},
        {"background colour unknown",
         [](ZConfig& z) { z.set_current_background_theme(-8); },
         {"background -8 3"}},
        {"background style maze3",
         [](ZConfig& z) { z.set_theme_bg_setting(5); },
         {"check 43 1", "background 2 5"}},
        {"background style bubbles",
         [](ZConfig& z) { z.set_theme_bg_setting(4); },
         {"check 44 1", "background 2 4"}},
        {"background style unknown", [](ZConfig& z) { z.set_theme_bg_setting(9); }, {"background 2 9"}},
    };
    for (const setter_case& c : cases) {
        // Each row starts from a fresh manager with Ann loaded and an empty call list, so no row's
        // state or calls reach the next comparison.
        ZConfig::reset_for_tests();
        ZConfig::set_view(&view);
        manager().switch_to_character("Ann");
        view.clear();
        c.set(manager());
        EXPECT_EQ(view.calls, c.applied) << c.what;
    }
    // These two setters give no check entry, so the stored values are read back instead. current()
    // and loaded() show the same change because they are the same record.
    manager().set_main_scanner_window_pixels_per_ly(80);
    manager().set_channel_window_height(40);
    EXPECT_EQ(manager().current().main_scanner_window_pixels_per_ly, 80);
    EXPECT_EQ(manager().current().channel_window_height, 40);
    EXPECT_EQ(manager().loaded()->channel_window_height, 40);
}

TEST_F(zconfig_test, switching_to_a_character_applies_everything_and_stores_the_fonts_in_use) {
    write_file(file_of("Ann"),
               "<single_config><name>Ann</name><font>Unusable</font><font_size>14</font_size>"
               "<current_theme>77</current_theme><current_background_theme>40"
               "</current_background_theme><theme_bg_setting>5</theme_bg_setting>"
               "<font_colors_setting>1</font_colors_setting><channel_window_enable>1"
               "</channel_window_enable></single_config>");
    // The view cannot use the description and keeps its own face at the new size.
    struct fallback_view : recording_view {
        // Records the request like the base view, then sets its own font to Monospace at the
        // requested size, as a view would that cannot use the description.
        void apply_text_font(const std::string& description, int size) override {
            calls.push_back("text_font '" + description + "' " + std::to_string(size));
            text_font = {"Monospace " + std::to_string(size), size};
        }
    } fallback;
    ZConfig::set_view(&fallback);
    // Loading Ann applies every setting, from her file where given and from defaults otherwise.
    // The record keeps the font the view reports back, not the one in the file.
    manager().switch_to_character("Ann");
    const std::vector<std::string>& calls = fallback.calls;
    for (const char* expected : {"check 7 1",
                                 "check 8 1",
                                 "check 9 1",
                                 "check 10 1",
                                 "check 11 0",
                                 "check 12 1",
                                 "check 13 1",
                                 "check 14 1",
                                 "check 15 1",
                                 "check 16 0",
                                 "check 17 1",
                                 "check 18 0",
                                 "check 19 1",
                                 "check 30 1",
                                 "check 22 1",
                                 "check 43 1",
                                 "check 49 1",
                                 "background 40 5",
                                 "buttons 77",
                                 "keypad 1",
                                 "pushthrough 0",
                                 "scanner_scale 41",
                                 "scrollbar 1",
                                 "channel_window 1",
                                 "tooltips 1",
                                 "urls 1",
                                 "palette 1",
                                 "relayout",
                                 "text_font 'Unusable' 14",
                                 "compact 0"}) {
        // called() searches the whole list, so only presence is checked here, not order.
        EXPECT_TRUE(fallback.called(expected)) << expected;
    }
    // The substitute face reported by the view is stored, at the size taken from the file.
    EXPECT_EQ(manager().current().font, "Monospace 14");
    EXPECT_EQ(manager().current().font_size, 14);
    (void)calls;
}

TEST_F(zconfig_test, use_default_preferences_keeps_the_fonts) {
    manager().switch_to_character("Ann");
    manager().store_main_font({"Serif 20", 20});
    manager().set_input_height(300);
    manager().set_local_echo(0);
    manager().set_current_theme(60);
    view.clear();
    // The other settings go back to their defaults and are applied, but the font just stored is
    // kept.
    manager().use_default_preferences();
    EXPECT_EQ(manager().current().input_height, 48);
    EXPECT_EQ(manager().current().local_echo, 1);
    EXPECT_EQ(manager().current().current_theme, 1);
    EXPECT_EQ(manager().current().font, "Serif 20");
    EXPECT_EQ(manager().current().font_size, 20);
    for (const char* expected :
         {"check 11 0", "check 13 1", "check 12 1", "check 14 1", "check 16 0", "check 17 1", "check 9 1",
          "keypad 1", "pushthrough 0", "urls 1", "buttons 1", "check 36 1", "relayout"}) {
        EXPECT_TRUE(view.called(expected)) << expected;
    }
}

TEST_F(zconfig_test, system_audio) {
    velk_client_system_config& system = velk_client_system_config::instance();
    fs::path system_file = fs::path(config_directory()) / "quorvane.cfg";
    // The audio flag belongs to the system file, not a character record. Setting the value it
    // already has, 1, makes no view call and writes no file.
    manager().SetSystemAudio(1);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(fs::exists(system_file));

    // Turning audio off stops it, refreshes check 19 and writes the new flag to the system file.
    manager().SetSystemAudio(0);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"audio stop", "check 19 0"}));
    EXPECT_EQ(system.get_system_audio_enable(), 0);
    EXPECT_NE(read_file(system_file).find("<system_audio_enable>0</system_audio_enable>"), std::string::npos);

    view.clear();
    view.audio_can_start = false;
    log_capture log;
    // When the view cannot start audio, the flag stays 0, the check is set back to off and the
    // failure is logged.
    manager().SetSystemAudio(1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"audio start", "check 19 0"}));
    EXPECT_EQ(system.get_system_audio_enable(), 0);
    EXPECT_TRUE(log.contains("ZConfig::SetSystemAudio() - unable to start audio.  Disabling.\n"));

    view.clear();
    view.audio_can_start = true;
    manager().SetSystemAudio(1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"audio start", "check 19 1"}));
    EXPECT_NE(read_file(system_file).find("<system_audio_enable>1</system_audio_enable>"), std::string::npos);
}

TEST_F(zconfig_test, the_current_record_follows_a_load_even_when_called_directly) {
    manager().switch_to_character("Ann");
    const character_config* before = &manager().current();
    manager().get_or_load("Bob");
    EXPECT_NE(&manager().current(), before);
    EXPECT_EQ(manager().current().name, "Bob");
}

TEST_F(zconfig_test, an_old_file_with_button_font_size_gives_two_points_more) {
    write_file(file_of("Old"),
               "<single_config><name>Old</name><button_font_size>8</button_font_size>"
               "<zmud_color_display>1</zmud_color_display><unknown_key>5</unknown_key>"
               "</single_config>");
    log_capture log;
    // The older key button_font_size 8 becomes button_font_lsize 10, and zmud_color_display 1
    // becomes palette setting 2. The unknown key is skipped without a warning.
    manager().switch_to_character("Old");
    EXPECT_EQ(manager().current().button_font_lsize, 10);
    EXPECT_EQ(manager().current().font_colors_setting, 2);
    EXPECT_TRUE(view.called("button_font 'Sans 8' 10"));
    EXPECT_EQ(log.count("Warning"), 0) << "other keys are skipped silently";
}

}  // namespace
