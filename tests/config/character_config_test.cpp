/*
 * Tests a character's settings record: writing it as XML text, saving it to a per-character file
 * under the config directory's char_configs folder, and loading it back. On load, a value out of
 * range falls back to its key's default. A file whose name element does not match is refused, as
 * is a name that cannot serve as a file name. The fixture gives each test its own config
 * directory. load_bytes plants exact file bytes before a load, and log_capture checks the
 * messages. Optional settings are written only when they differ from their defaults, so a default
 * record's text stays equal to ann_file.
 */
#include "config/character_config.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "config/config_directory.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "foundation/log_capture.h"
#include "tests/config/config_test_support.h"

namespace {

namespace fs = std::filesystem;

// The fonts a new record is built with. They show up as font/font_size and
// button_font/button_font_lsize in ann_file.
const character_font text_font{"Monospace 11", 11};
const character_font button_font{"Sans Bold 8", 8};

class character_config_test : public config_test {
  protected:
    // The base setup runs first, then the config directory is set up, so config_directory() and
    // file_of resolve before any save or load.
    void SetUp() override {
        config_test::SetUp();
        set_up_config_directory();
    }
    // The path these tests expect save to write and load to read: <config
    // directory>/char_configs/<name>.cfg.
    fs::path file_of(const std::string& name) const {
        return fs::path(config_directory()) / "char_configs" / (name + ".cfg");
    }
    // Loads `bytes`, stored as the file of `name`, into a fresh record.
    bool load_bytes(const std::string& name, const std::string& bytes, character_config* record) {
        write_file(file_of(name), bytes);
        return record->load(name.c_str());
    }
};

// The exact text a default record for Ann writes: one leaf per key in a fixed order, a two-space
// indent, the closing tag and a trailing blank line. Later tests compare against it to show that
// optional keys left at their defaults are omitted.
const char* const ann_file =
    "<single_config>\n"
    "  <name>Ann</name>\n"
    "  <font>Monospace 11</font>\n"
    "  <font_size>11</font_size>\n"
    "  <button_font>Sans Bold 8</button_font>\n"
    "  <button_font_lsize>8</button_font_lsize>\n"
    "  <keypad_walking>1</keypad_walking>\n"
    "  <url_hotlinking>1</url_hotlinking>\n"
    "  <compact_mode>0</compact_mode>\n"
    "  <local_echo>1</local_echo>\n"
    "  <cmd_separator>1</cmd_separator>\n"
    "  <cmd_pushthrough>0</cmd_pushthrough>\n"
    "  <button_tooltips>1</button_tooltips>\n"
    "  <locking_scrollback_enable>0</locking_scrollback_enable>\n"
    "  <mw_scrollbar_enable>1</mw_scrollbar_enable>\n"
    "  <current_theme>1</current_theme>\n"
    "  <current_background_theme>2</current_background_theme>\n"
    "  <font_colors_setting>0</font_colors_setting>\n"
    "  <theme_bg_setting>3</theme_bg_setting>\n"
    "  <main_scanner_window_pixels_per_ly>41</main_scanner_window_pixels_per_ly>\n"
    "  <input_height>48</input_height>\n"
    "  <channel_window_enable>0</channel_window_enable>\n"
    "  <channel_window_height>25</channel_window_height>\n"
    "  <channel_window_dupe>1</channel_window_dupe>\n"
    "  <colorflash_enable>1</colorflash_enable>\n"
    "</single_config>\n"
    "\n";

TEST_F(character_config_test, a_new_record_has_the_defaults_and_the_fonts_in_use) {
    character_config record("Ann", text_font, button_font);
    velk_xml_string_writer writer;
    record.write_xml(writer);
    // The comparison is byte for byte, so key order, indentation and the trailing blank line are
    // all part of the format.
    EXPECT_EQ(writer.text(), ann_file);
}

TEST_F(character_config_test, saves_and_loads_back_every_key) {
    character_config record("Ann", text_font, button_font);
    // The font contains XML special characters, which must be escaped on write and restored on
    // load, as the last check confirms.
    record.font = "Font <&> \"x\"";
    int next = 2;
    // Gives each integer field a distinct value from 32 to 39, so a key read into the wrong field
    // shows up in the text comparison.
    for (int* field : {&record.font_size, &record.button_font_lsize, &record.current_theme,
                       &record.current_background_theme, &record.theme_bg_setting, &record.input_height,
                       &record.main_scanner_window_pixels_per_ly, &record.channel_window_height}) {
        *field = 30 + next++;
    }
    record.font_colors_setting = 2;
    record.keypad_walking = 0;
    record.compact_mode = 1;
    record.colorflash_enable = 0;
    ASSERT_TRUE(record.save());
    EXPECT_TRUE(fs::is_directory(fs::path(config_directory()) / "char_configs"));
    expect_well_formed_xml(file_of("Ann"));
    // A successful save leaves no temporary files behind in the folder.
    EXPECT_TRUE(temporary_files_in(fs::path(config_directory()) / "char_configs").empty());

    // Starts from unlike values (an empty name, and fonts with size 9), so every value that
    // matches afterwards must have come from the file.
    character_config loaded("", {"", 9}, {"", 9});
    ASSERT_TRUE(loaded.load("Ann"));
    velk_xml_string_writer saved_text;
    velk_xml_string_writer loaded_text;
    record.write_xml(saved_text);
    loaded.write_xml(loaded_text);
    // Comparing the two written texts checks every key at once.
    EXPECT_EQ(loaded_text.text(), saved_text.text());
    EXPECT_EQ(loaded.font, "Font <&> \"x\"");
}

// One load case: the single key written, its text value, the field it should land in (a pointer to
// member) and that field's value after load.
struct sanity_case {
    const char* key;
    const char* value;
    int character_config::*field;
    int expected;
};

TEST_F(character_config_test, sanity_rules_on_load) {
    using cc = character_config;
    // Out-of-range values fall back to the key's default rather than to the nearest limit:
    // font_size 151 or 1 gives 10, while 2 and 150 are kept. For the on/off keys listed, odd
    // values give 1 and even values give 0. Older keys feed newer fields: button_font_size sets
    // button_font_lsize (8 becomes 10, 2147483647 is kept), and the three *_color_display keys set
    // font_colors_setting to 1, 2, 3 or 0 as listed.
    const sanity_case cases[] = {
        {"font_size", "151", &cc::font_size, 10},
        {"font_size", "1", &cc::font_size, 10},
        {"font_size", "2", &cc::font_size, 2},
        {"font_size", "150", &cc::font_size, 150},
        {"input_height", "23", &cc::input_height, 48},
        {"input_height", "801", &cc::input_height, 48},
        {"input_height", "800", &cc::input_height, 800},
        {"channel_window_height", "81", &cc::channel_window_height, 25},
        {"channel_window_height", "9", &cc::channel_window_height, 25},
        {"channel_window_height", "10", &cc::channel_window_height, 10},
        {"keypad_walking", "3", &cc::keypad_walking, 1},
        {"keypad_walking", "2", &cc::keypad_walking, 0},
        {"url_hotlinking", "-1", &cc::url_hotlinking, 1},
        {"compact_mode", "5", &cc::compact_mode, 1},
        {"colorflash_enable", "6", &cc::colorflash_enable, 0},
        {"channel_window_enable", "7", &cc::channel_window_enable, 1},
        {"font_colors_setting", "4", &cc::font_colors_setting, 0},
        {"font_colors_setting", "-1", &cc::font_colors_setting, 0},
        {"font_colors_setting", "3", &cc::font_colors_setting, 3},
        {"theme_bg_setting", "-1", &cc::theme_bg_setting, 3},
        {"theme_bg_setting", "77", &cc::theme_bg_setting, 77},
        {"main_scanner_window_pixels_per_ly", "0", &cc::main_scanner_window_pixels_per_ly, 41},
        {"main_scanner_window_pixels_per_ly", "401", &cc::main_scanner_window_pixels_per_ly, 41},
        {"main_scanner_window_pixels_per_ly", "400", &cc::main_scanner_window_pixels_per_ly, 400},
        {"current_theme", "12345", &cc::current_theme, 12345},
        {"button_font_lsize", "-4", &cc::button_font_lsize, -4},
        {"button_font_size", "8", &cc::button_font_lsize, 10},
        {"button_font_size", "2147483647", &cc::button_font_lsize, 2147483647},
        {"bright_color_display", "1", &cc::font_colors_setting, 1},
        {"zmud_color_display", "5", &cc::font_colors_setting, 2},
        {"gmud_color_display", "1", &cc::font_colors_setting, 3},
        {"gmud_color_display", "0", &cc::font_colors_setting, 0},
    };
    for (const sanity_case& c : cases) {
        // A fresh record for each case, so no value carries over from the previous case.
        character_config record("", text_font, button_font);
        std::string file = std::string("<single_config><name>Bo</name><") + c.key + ">" + c.value + "</" +
                           c.key + "></single_config>\n";
        // The file names Bo, matching the name loaded, so only the key under test can change the
        // result.
        ASSERT_TRUE(load_bytes("Bo", file, &record)) << c.key;
        EXPECT_EQ(record.*c.field, c.expected) << c.key << " " << c.value;
    }
}

// Load compares the file's name element with the requested character. A mismatch or a missing name
// returns false and logs an error. Load then keeps reading top-level elements, skips unrelated
// ones, and accepts a later single_config that has the right name.
TEST_F(character_config_test, the_file_must_name_the_character) {
    log_capture log;
    character_config record("", text_font, button_font);
    EXPECT_FALSE(load_bytes("Cy", "<single_config><name>Dee</name><font_size>20</font_size></single_config>",
                            &record));
    EXPECT_TRUE(
        log.contains("Error in FIXME::fixme_temporary_extract_function(), got bad name 'Dee' for loaded "
                     "config 'Cy'.\n"));
    character_config unnamed("", text_font, button_font);
    EXPECT_FALSE(load_bytes("Cy", "<single_config><font_size>20</font_size></single_config>", &unnamed));
    EXPECT_TRUE(
        log.contains("Error in FIXME::fixme_temporary_extract_function(), missing name for loaded config.  "
                     "Ignoring.\n"));
    // A later element with the right name is accepted.
    character_config second("", text_font, button_font);
    EXPECT_TRUE(load_bytes("Cy",
                           "<single_config><name>Dee</name></single_config>\n<junk><x>1</x></junk>\n"
                           "<single_config><name>Cy</name><font_size>21</font_size></single_config>\n",
                           &second));
    EXPECT_EQ(second.font_size, 21);
}

TEST_F(character_config_test, a_missing_file_is_not_an_error) {
    log_capture log;
    character_config record("", text_font, button_font);
    // A missing file returns false but logs only informational lines; the test expects no "Error"
    // anywhere in the log.
    EXPECT_FALSE(record.load("Nobody"));
    EXPECT_TRUE(log.contains("FIXME::FIXME_temporary_load_function() - trying load of config 'Nobody'.\n"));
    EXPECT_TRUE(log.contains("FIXME::FIXME_temporary_load_function() - no config file for '" +
                             file_of("Nobody").string() + "'.\n"));
    EXPECT_EQ(log.count("Error"), 0);
}

TEST_F(character_config_test, names_that_cannot_be_file_names_are_never_used_as_paths) {
    // Path separators, a leading dot, a drive colon, a tab, wildcards, a byte above 127, an empty
    // name, an angle bracket and a pipe are each refused. file_path_for gives an empty path for
    // them, and both save and load fail.
    for (const char* name : {"../quorvane", "a/b", "a\\b", ".hidden", "c:d", "tab\there", "star*", "q?",
                             "high\xe9", "", "x<y", "pipe|"}) {
        EXPECT_FALSE(character_config::usable_file_name(name)) << name;
        EXPECT_EQ(character_config::file_path_for(name), "") << name;
        character_config record(name, text_font, button_font);
        log_capture log;
        EXPECT_FALSE(record.save()) << name;
        EXPECT_FALSE(record.load(name)) << name;
    }
    // 255 characters is the longest name accepted. Spaces, hyphens, underscores, digits and
    // apostrophes are allowed.
    EXPECT_FALSE(character_config::usable_file_name(std::string(256, 'n')));
    EXPECT_TRUE(character_config::usable_file_name(std::string(255, 'n')));
    EXPECT_TRUE(character_config::usable_file_name("Ann-Marie_2 o'Neil"));
    // Nothing escaped the character folder.
    EXPECT_FALSE(fs::exists(fs::path(config_directory()) / "quorvane.cfg"));
    EXPECT_FALSE(fs::exists(root / "quorvane.cfg"));
}

TEST_F(character_config_test, save_reports_as_the_log_conventions_say) {
    log_capture log;
    character_config record("Ann", text_font, button_font);
    ASSERT_TRUE(record.save());
    EXPECT_TRUE(log.contains("character_config::save_config_xml Ann\n"));
    EXPECT_TRUE(log.contains("velk_client_configdir.info Checking config directory: " + config_directory() +
                             "/char_configs\n"));
    // Once the directory setting is reset, save fails and logs that it could not save Ann.
    velk_client_config_directory_reset_for_tests();
    EXPECT_FALSE(record.save());
    EXPECT_TRUE(log.contains("Unable to save config file 'Ann'.\n"));
}

// A library's thread may hold a C stream's lock for as long as it likes (a reader blocked in getline
// on a socket): saving must not wait for streams it does not own.
TEST_F(character_config_test, a_save_ends_while_another_thread_holds_a_foreign_stream) {
    // The test thread holds this stream's lock. Any stdio call in the saver thread that needs this
    // stream's lock will block until the funlockfile below.
    FILE* foreign = std::tmpfile();
    ASSERT_NE(foreign, nullptr);
    std::fputs("buffered, never flushed by us", foreign);
    flockfile(foreign);
    character_config record("Ann", text_font, button_font);
    std::packaged_task<bool()> save([&] { return record.save(); });
    std::future<bool> saved = save.get_future();
    std::thread saver(std::move(save));
    // A 10-second bound: a save that blocks is reported as not ended, instead of hanging the test.
    bool ended = saved.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    funlockfile(foreign);  // lets a save that waited on it end, so the test itself never hangs
    // The join comes after the unlock so the thread can finish. A std::thread still joinable when
    // destroyed would terminate the process.
    saver.join();
    EXPECT_TRUE(ended) << "the save waited for a stream it does not own";
    EXPECT_TRUE(saved.get());
    std::fclose(foreign);
}

TEST_F(character_config_test, a_failed_save_leaves_the_old_file_whole) {
    character_config record("Ann", text_font, button_font);
    ASSERT_TRUE(record.save());
    const std::string before = read_file(file_of("Ann"));
    // A 500-character font makes the new text longer than the old file, whose size becomes the
    // file-size limit, so the write fails partway.
    record.font = std::string(500, 'f');
    log_capture log;
    bool saved = with_file_size_limit(static_cast<long>(before.size()), [&] { return record.save(); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.contains("Unable to save config file '" + file_of("Ann").string() + "'.\n"));
    // The test expects the old file unchanged byte for byte, and no temporary file left behind.
    EXPECT_EQ(read_file(file_of("Ann")), before);
    EXPECT_TRUE(temporary_files_in(fs::path(config_directory()) / "char_configs").empty());
}

TEST_F(character_config_test, a_left_over_temporary_file_is_never_read) {
    // A file named like a save's temporary file, <name>.cfg.<suffix>.tmp, with no Ann.cfg beside
    // it.
    write_file(file_of("Ann").string() + ".q1w2e3.tmp",
               "<single_config><name>Ann</name><font_size>99</font_size>");
    character_config record("", text_font, button_font);
    EXPECT_FALSE(record.load("Ann"));
    character_config tmp_name("", text_font, button_font);
    // Through file_of, this name maps to Ann.cfg.q1w2e3.cfg, not to the .tmp file, so this load
    // also finds nothing it may read.
    EXPECT_FALSE(tmp_name.load("Ann.cfg.q1w2e3"));
}

TEST_F(character_config_test, bad_files_give_defaults_and_no_crash) {
    std::string binary(8192, '\0');
    for (size_t i = 0; i < binary.size(); i++) {
        // Fills 8 KiB with a fixed byte pattern, so the binary case is the same on every run.
        binary[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    // 100000 unclosed nested elements after the name; load must return without crashing.
    std::string deep = "<single_config><name>Eve</name>";
    for (int i = 0; i < 100000; i++) {
        deep += "<x>";
    }
    const struct {
        const char* what;
        std::string bytes;
        bool loads;
        int font_size;
    } cases[] = {
        {"empty", "", false, 11},
        {"binary", binary, false, 11},
        {"truncated", "<single_config><name>Eve</name><font_size>20</font_size><input_h", true, 20},
        {"truncated in the name", "<single_config><name>Eve", false, 11},
        {"unclosed element", "<single_config><name>Eve</name><font_size>30</font_size>", true, 30},
        {"mismatched tags", "<single_config><font_size>31</font_sighs><name>Eve</name></single_config>", true,
         31},
        {"control byte in the name", "<single_config><name>E\x02ve</name></single_config>", false, 11},
        {"1 MB font",
         "<single_config><name>Eve</name><font>" + std::string(1 << 20, 'f') +
             "</font><font_size>32</font_size></single_config>",
         true, 32},
        {"numbers with junk", "<single_config><name>Eve</name><font_size>33pt</font_size></single_config>",
         true, 33},
        {"not a number", "<single_config><name>Eve</name><font_size>big</font_size></single_config>", true,
         11},
        {"huge number",
         "<single_config><name>Eve</name><font_size>99999999999999</font_size></single_config>", true, 10},
        // The header is read as an unknown element, which the skip then takes to the end.
        {"an xml header first",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<single_config><name>Eve</name>"
         "<font_size>34</font_size></single_config>",
         false, 11},
        {"deeply nested", deep, true, 11},
    };
    for (const auto& c : cases) {
        log_capture log;
        character_config record("", text_font, button_font);
        EXPECT_EQ(load_bytes("Eve", c.bytes, &record), c.loads) << c.what;
        EXPECT_EQ(record.font_size, c.font_size) << c.what;
        if (c.loads) {
            // The 1 MiB font still loads, but the stored font must be at most 9999 characters.
            // Every case that loads is checked.
            EXPECT_LE(record.font.size(), 9999u) << c.what;
        }
    }
}

}  // namespace

namespace {

// When set to 1, session_log, channel_timestamps, speak_incoming_text and notify_on_bell are
// written after colorflash_enable, in that order. session_log_html was never set, so it loads as
// 0. Set back to 0, these switches are omitted and the text equals ann_file again.
TEST_F(character_config_test, comfort_switches_follow_the_usual_keys_only_when_on) {
    character_config record("Ann", text_font, button_font);
    record.session_log = 1;
    record.channel_timestamps = 1;
    record.speak_incoming_text = 1;
    record.notify_on_bell = 1;
    velk_xml_string_writer writer;
    record.write_xml(writer);
    EXPECT_NE(writer.text().find("  <colorflash_enable>1</colorflash_enable>\n"
                                 "  <session_log>1</session_log>\n"
                                 "  <channel_timestamps>1</channel_timestamps>\n"
                                 "  <speak_incoming_text>1</speak_incoming_text>\n"
                                 "  <notify_on_bell>1</notify_on_bell>\n"
                                 "</single_config>\n"),
              std::string::npos)
        << writer.text();
    ASSERT_TRUE(record.save());
    character_config loaded("", {"", 9}, {"", 9});
    ASSERT_TRUE(loaded.load("Ann"));
    EXPECT_EQ(loaded.session_log, 1);
    EXPECT_EQ(loaded.session_log_html, 0);
    EXPECT_EQ(loaded.channel_timestamps, 1);
    EXPECT_EQ(loaded.speak_incoming_text, 1);
    EXPECT_EQ(loaded.notify_on_bell, 1);
    // Off again: the plain format.
    record.session_log = 0;
    record.channel_timestamps = 0;
    record.speak_incoming_text = 0;
    record.notify_on_bell = 0;
    velk_xml_string_writer plain;
    record.write_xml(plain);
    EXPECT_EQ(plain.text(), ann_file);
}

}  // namespace

namespace {

// A default record writes no speech keys. Changed keys appear in a fixed order, with the voice
// last. Keys left unchanged load back as their defaults: pitch 0, speak_game_text 1, interrupt on
// enter 1, backlog 20.
TEST_F(character_config_test, speech_details_are_written_only_when_they_differ_from_the_defaults) {
    character_config record("Ann", text_font, button_font);
    velk_xml_string_writer plain;
    record.write_xml(plain);
    EXPECT_EQ(plain.text().find("speech"), std::string::npos) << plain.text();
    EXPECT_EQ(plain.text().find("speak_"), std::string::npos) << plain.text();

    record.speech_rate = 40;
    record.speech_volume = 70;
    // The angle brackets must be stored as &lt; and &gt; and restored on load.
    record.speech_voice = "English (Great Britain) <en>";
    record.speak_channels = 0;
    record.speak_own_commands = 1;
    record.speech_answer_lines = 40;
    record.script_time_limit_ms = 2500;
    velk_xml_string_writer writer;
    record.write_xml(writer);
    EXPECT_NE(writer.text().find("  <speech_rate>40</speech_rate>\n"
                                 "  <speech_volume>70</speech_volume>\n"
                                 "  <speak_channels>0</speak_channels>\n"
                                 "  <speak_own_commands>1</speak_own_commands>\n"
                                 "  <speech_answer_lines>40</speech_answer_lines>\n"
                                 "  <script_time_limit_ms>2500</script_time_limit_ms>\n"
                                 "  <speech_voice>English (Great Britain) &lt;en&gt;</speech_voice>\n"
                                 "</single_config>\n"),
              std::string::npos)
        << writer.text();
    ASSERT_TRUE(record.save());
    character_config loaded("", {"", 9}, {"", 9});
    ASSERT_TRUE(loaded.load("Ann"));
    EXPECT_EQ(loaded.speech_rate, 40);
    EXPECT_EQ(loaded.speech_pitch, 0);
    EXPECT_EQ(loaded.speech_volume, 70);
    EXPECT_EQ(loaded.speech_voice, "English (Great Britain) <en>");
    EXPECT_EQ(loaded.speak_game_text, 1);
    EXPECT_EQ(loaded.speak_channels, 0);
    EXPECT_EQ(loaded.speak_own_commands, 1);
    EXPECT_EQ(loaded.speech_interrupt_on_enter, 1);
    EXPECT_EQ(loaded.speech_backlog_limit, 20);
    EXPECT_EQ(loaded.speech_answer_lines, 40);
    EXPECT_EQ(loaded.script_time_limit_ms, 2500);
}

// A kind's own voice, the fuel alert's level and sound placement: written only when set, read back,
// and a file without them loads with every kind on the general voice.
TEST_F(character_config_test, kind_voices_fuel_level_and_placement_are_kept_only_when_set) {
    character_config record("Ann", text_font, button_font);
    EXPECT_EQ(record.fuel_alert_level, 20);
    EXPECT_EQ(record.place_sounds, 1);
    // kind_voice_fields pairs each kind's rate and pitch fields as pointers to members. Every one
    // starts at speech_unset, which leaves that kind on the general voice.
    for (const auto& fields : character_config::kind_voice_fields) {
        EXPECT_EQ(record.*fields.rate, character_config::speech_unset);
        EXPECT_EQ(record.*fields.pitch, character_config::speech_unset);
    }
    record.speech_alert_rate = 70;
    record.speech_channel_pitch = -30;
    record.speech_notice_voice = "german";
    record.fuel_alert_level = 35;
    record.place_sounds = 0;
    velk_xml_string_writer writer;
    record.write_xml(writer);
    for (const char* leaf :
         {"<speech_alert_rate>70</speech_alert_rate>", "<speech_channel_pitch>-30</speech_channel_pitch>",
          "<speech_notice_voice>german</speech_notice_voice>", "<fuel_alert_level>35</fuel_alert_level>",
          "<place_sounds>0</place_sounds>"})
        EXPECT_NE(writer.text().find(leaf), std::string::npos) << leaf;
    // Kinds left at speech_unset write nothing; "speech_game_" covers both the game kind's rate
    // and its pitch.
    for (const char* unset :
         {"speech_game_", "speech_alert_pitch", "speech_channel_rate", "speech_alert_voice"})
        EXPECT_EQ(writer.text().find(unset), std::string::npos) << unset;
    ASSERT_TRUE(record.save());
    character_config loaded("", {"", 9}, {"", 9});
    ASSERT_TRUE(loaded.load("Ann"));
    EXPECT_EQ(loaded.speech_alert_rate, 70);
    EXPECT_EQ(loaded.speech_alert_pitch, character_config::speech_unset);
    EXPECT_EQ(loaded.speech_channel_pitch, -30);
    EXPECT_EQ(loaded.speech_notice_voice, "german");
    EXPECT_EQ(loaded.fuel_alert_level, 35);
    EXPECT_EQ(loaded.place_sounds, 0);

    // The fuel level 0, alert rate 300 and place_sounds 5 fall back to 20, speech_unset and 1,
    // while the level 1000 and rate -100 are kept.
    const struct {
        const char* leaves;
        int fuel, alert_rate, place;
    } files[] = {
        {"", 20, character_config::speech_unset, 1},
        {"<fuel_alert_level>0</fuel_alert_level><speech_alert_rate>300</speech_alert_rate>"
         "<place_sounds>5</place_sounds>",
         20, character_config::speech_unset, 1},
        {"<fuel_alert_level>1000</fuel_alert_level><speech_alert_rate>-100</speech_alert_rate>", 1000, -100,
         1},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.leaves);
        character_config read("", text_font, button_font);
        std::string bytes = std::string("<single_config><name>Eve</name>") + file.leaves + "</single_config>";
        ASSERT_TRUE(load_bytes("Eve", bytes.c_str(), &read));
        EXPECT_EQ(read.fuel_alert_level, file.fuel);
        EXPECT_EQ(read.speech_alert_rate, file.alert_rate);
        EXPECT_EQ(read.place_sounds, file.place);
    }
}

TEST_F(character_config_test, speech_details_out_of_range_fall_back_to_the_defaults) {
    character_config record("", text_font, button_font);
    std::string bytes =
        "<single_config><name>Eve</name><speech_rate>500</speech_rate>"
        "<speech_pitch>-101</speech_pitch><speak_notices>7</speak_notices>"
        "<speech_backlog_limit>0</speech_backlog_limit><speech_answer_lines>5000</speech_answer_lines>"
        "<script_time_limit_ms>5</script_time_limit_ms>"
        "<speech_voice>" +
        std::string(300, 'v') + "</speech_voice></single_config>";
    ASSERT_TRUE(load_bytes("Eve", bytes.c_str(), &record));
    EXPECT_EQ(record.speech_rate, 0);
    EXPECT_EQ(record.speech_pitch, 0);
    EXPECT_EQ(record.speak_notices, 1);
    EXPECT_EQ(record.speech_backlog_limit, 20);
    EXPECT_EQ(record.speech_answer_lines, 10);
    EXPECT_EQ(record.script_time_limit_ms, 1000);
    EXPECT_EQ(record.speech_voice, "");
}

}  // namespace
