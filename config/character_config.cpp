/*
 * Holds one character's preferences as plain fields and moves them to and from one XML
 * "single_config" element. Tables of pointers to members pair each leaf's name with its field, so
 * that load_defaults, sanity_check, read_int_leaf and write_xml walk the same lists instead of
 * naming each field. Reading takes leaves in any order: string leaves first, then the two font
 * sizes, then the integer tables, with unknown tags skipped; sanity_check then runs once at the
 * end. A key that is absent from the file leaves its field as it was before reading. Writing
 * always emits the fixed keys, but emits the comfort, speech and voice keys only when they differ
 * from their defaults.
 */
#include "config/character_config.h"

#include <climits>
#include <cstring>
#include <string>

#include "config/config_directory.h"
#include "config/safe_file_save.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "foundation/log.h"

namespace {

// Size of both the tag and the text buffers in load_config_xml. Both live on the stack, so one
// call uses about 20 KB of it.
constexpr int buffer_size = 10000;
// This limit covers the character's name alone. file_path_for appends ".cfg", so the file's own
// name can reach 259 characters.
constexpr int max_file_name_length = 255;

// The integer keys in file order, after "name" and the four font leaves.
struct int_key {
    const char* key;
    int character_config::*field;
};

// This order is the order write_xml uses, and each of these keys is always written. Reading
// matches keys by name, so order in a file does not matter.
const int_key switch_and_number_keys[] = {
    {"keypad_walking", &character_config::keypad_walking},
    {"url_hotlinking", &character_config::url_hotlinking},
    {"compact_mode", &character_config::compact_mode},
    {"local_echo", &character_config::local_echo},
    {"cmd_separator", &character_config::cmd_separator},
    {"cmd_pushthrough", &character_config::cmd_pushthrough},
    {"button_tooltips", &character_config::button_tooltips},
    {"locking_scrollback_enable", &character_config::locking_scrollback_enable},
    {"mw_scrollbar_enable", &character_config::mw_scrollbar_enable},
    {"current_theme", &character_config::current_theme},
    {"current_background_theme", &character_config::current_background_theme},
    {"font_colors_setting", &character_config::font_colors_setting},
    {"theme_bg_setting", &character_config::theme_bg_setting},
    {"main_scanner_window_pixels_per_ly", &character_config::main_scanner_window_pixels_per_ly},
    {"input_height", &character_config::input_height},
    {"channel_window_enable", &character_config::channel_window_enable},
    {"channel_window_height", &character_config::channel_window_height},
    {"channel_window_dupe", &character_config::channel_window_dupe},
    {"colorflash_enable", &character_config::colorflash_enable},
};

// The player's comforts, switches off by default: leaves after the usual ones, written only when on.
const int_key comfort_keys[] = {
    {"session_log", &character_config::session_log},
    {"session_log_html", &character_config::session_log_html},
    {"channel_timestamps", &character_config::channel_timestamps},
    {"non_ascii_as_dots", &character_config::non_ascii_as_dots},
    {"speak_incoming_text", &character_config::speak_incoming_text},
    {"notify_on_bell", &character_config::notify_on_bell},
};

// The speech details: leaves after the comforts, each written only when it differs from its default.
const struct speech_key {
    // One entry serves three purposes: load_defaults sets the field to `fallback`, sanity_check
    // puts `fallback` back when the value lies outside low..high, and write_xml leaves out any
    // value equal to `fallback`.
    const char* key;
    int character_config::*field;
    // For the per-kind rates and pitches, `fallback` is speech_unset (-1000), which lies below
    // `low`. Because sanity_check replaces a value outside low..high with the fallback, an unset
    // value stays unset and is never written.
    int fallback;
    int low;
    int high;
} speech_keys[] = {
    {"speech_rate", &character_config::speech_rate, 0, -100, 100},
    {"speech_pitch", &character_config::speech_pitch, 0, -100, 100},
    {"speech_volume", &character_config::speech_volume, 100, -100, 100},
    {"speak_game_text", &character_config::speak_game_text, 1, 0, 1},
    {"speak_channels", &character_config::speak_channels, 1, 0, 1},
    {"speak_notices", &character_config::speak_notices, 1, 0, 1},
    {"speak_own_commands", &character_config::speak_own_commands, 0, 0, 1},
    {"speech_interrupt_on_enter", &character_config::speech_interrupt_on_enter, 1, 0, 1},
    {"speech_backlog_limit", &character_config::speech_backlog_limit, 20, 1, 1000},
    {"speech_answer_lines", &character_config::speech_answer_lines, 10, 0, 1000},
    {"speak_alerts", &character_config::speak_alerts, 1, 0, 1},
    {"fuel_alert_level", &character_config::fuel_alert_level, 20, 1, 1000},
    {"place_sounds", &character_config::place_sounds, 1, 0, 1},
    {"speech_game_rate", &character_config::speech_game_rate, character_config::speech_unset, -100, 100},
    {"speech_game_pitch", &character_config::speech_game_pitch, character_config::speech_unset, -100, 100},
    {"speech_channel_rate", &character_config::speech_channel_rate, character_config::speech_unset, -100,
     100},
    {"speech_channel_pitch", &character_config::speech_channel_pitch, character_config::speech_unset, -100,
     100},
    {"speech_notice_rate", &character_config::speech_notice_rate, character_config::speech_unset, -100, 100},
    {"speech_notice_pitch", &character_config::speech_notice_pitch, character_config::speech_unset, -100,
     100},
    {"speech_alert_rate", &character_config::speech_alert_rate, character_config::speech_unset, -100, 100},
    {"speech_alert_pitch", &character_config::speech_alert_pitch, character_config::speech_unset, -100, 100},
    {"script_time_limit_ms", &character_config::script_time_limit_ms, 1000, 100, 10000},
};
// sanity_check clears a voice name longer than this, so that voice falls back to the general one.
constexpr size_t longest_voice_name = 200;

// The voices' names, after the numbers; each written only when set.
const struct voice_key {
    const char* key;
    std::string character_config::*field;
} voice_keys[] = {
    {"speech_voice", &character_config::speech_voice},
    {"speech_game_voice", &character_config::speech_game_voice},
    {"speech_channel_voice", &character_config::speech_channel_voice},
    {"speech_notice_voice", &character_config::speech_notice_voice},
    {"speech_alert_voice", &character_config::speech_alert_voice},
};

// Older files chose the palette with one switch per palette.
const struct {
    // A key with a nonzero value sets font_colors_setting to `palette`. When a file switches on
    // several of them, the one read last wins.
    const char* key;
    int palette;
} old_palette_keys[] = {{"bright_color_display", 1}, {"zmud_color_display", 2}, {"gmud_color_display", 3}};

// The bounds are inclusive. For example, within_or(1, 2, 150, 10) gives 10, and within_or(150, 2,
// 150, 10) gives 150.
int within_or(int value, int low, int high, int fallback) {
    return value < low || value > high ? fallback : value;
}

}  // namespace

// Rows follow the order game, channel, notice, alert. Each row must name fields of the same kind,
// or one kind's settings would be applied to another.
const character_config::kind_voice_field character_config::kind_voice_fields[4] = {
    {&character_config::speech_game_rate, &character_config::speech_game_pitch,
     &character_config::speech_game_voice},
    {&character_config::speech_channel_rate, &character_config::speech_channel_pitch,
     &character_config::speech_channel_voice},
    {&character_config::speech_notice_rate, &character_config::speech_notice_pitch,
     &character_config::speech_notice_voice},
    {&character_config::speech_alert_rate, &character_config::speech_alert_pitch,
     &character_config::speech_alert_voice},
};

// A null name becomes empty. The fonts are stored before load_defaults runs, and load_defaults
// does not touch them. A record with an empty name skips load_defaults and keeps the in-class
// initial values.
character_config::character_config(const char* name_text, const character_font& text_font,
                                   const character_font& button_font_in_use)
    : name(name_text != nullptr ? name_text : "") {
    store_main_font(text_font);
    store_button_font(button_font_in_use);
    if (!name.empty()) {
        load_defaults();
    }
}

// Resets every integer key and clears every voice name; the speech values come from speech_keys'
// fallbacks. The name and the fonts are kept.
void character_config::load_defaults() {
    if (log_level > 2) {
        log_printf("character_config::load_defaults %s\n", name.c_str());
    }
    keypad_walking = 1;
    url_hotlinking = 1;
    compact_mode = 0;
    cmd_pushthrough = 0;
    local_echo = 1;
    cmd_separator = 1;
    button_tooltips = 1;
    mw_scrollbar_enable = 1;
    locking_scrollback_enable = 0;
    current_theme = 1;
    current_background_theme = 2;
    font_colors_setting = 0;
    theme_bg_setting = 3;
    main_scanner_window_pixels_per_ly = 41;
    input_height = 48;
    channel_window_enable = 0;
    channel_window_height = 25;
    channel_window_dupe = 1;
    colorflash_enable = 1;
    session_log = 0;
    session_log_html = 0;
    channel_timestamps = 0;
    non_ascii_as_dots = 0;
    speak_incoming_text = 0;
    notify_on_bell = 0;
    for (const speech_key& entry : speech_keys) {
        this->*entry.field = entry.fallback;
    }
    for (const voice_key& entry : voice_keys) {
        (this->*entry.field).clear();
    }
}

// Plain assignment would also copy the other record's name, so the own name is saved first and
// then restored. Copying a record onto itself leaves it unchanged.
void character_config::copyfrom(const character_config& other) {
    if (log_level > 2) {
        log_printf("character_config copyfrom %s = %s\n", name.c_str(), other.name.c_str());
    }
    std::string own_name = name;
    *this = other;
    name = own_name;
}

void character_config::store_main_font(const character_font& text_font) {
    font = text_font.description;
    font_size = text_font.size;
}

void character_config::store_button_font(const character_font& button_font_in_use) {
    button_font = button_font_in_use.description;
    button_font_lsize = button_font_in_use.size;
}

void character_config::sanity_check() {
    if (log_level > 2) {
        log_printf("character_config::sanity_check_system_config %s\n", name.c_str());
    }
    // A font size outside 2..150 becomes 10. This check runs every time load_config_xml finishes
    // reading.
    font_size = within_or(font_size, 2, 150, 10);
    for (int character_config::*field :
         {&character_config::keypad_walking, &character_config::url_hotlinking,
          &character_config::compact_mode, &character_config::cmd_pushthrough, &character_config::local_echo,
          &character_config::cmd_separator, &character_config::button_tooltips,
          &character_config::mw_scrollbar_enable, &character_config::locking_scrollback_enable,
          &character_config::channel_window_enable, &character_config::channel_window_dupe,
          &character_config::colorflash_enable, &character_config::session_log,
          &character_config::session_log_html, &character_config::channel_timestamps,
          &character_config::non_ascii_as_dots, &character_config::speak_incoming_text,
          &character_config::notify_on_bell}) {
        // Only the lowest bit survives, so every switch ends up as 0 or 1. For example, 2 becomes
        // 0, 3 becomes 1 and -1 becomes 1.
        this->*field &= 1;
    }
    font_colors_setting = within_or(font_colors_setting, 0, 3, 0);
    // This setting only has a lower bound; any value of zero or more is kept as it is.
    if (theme_bg_setting < 0) {
        theme_bg_setting = 3;
    }
    main_scanner_window_pixels_per_ly = within_or(main_scanner_window_pixels_per_ly, 1, 400, 41);
    input_height = within_or(input_height, 24, 800, 48);
    channel_window_height = within_or(channel_window_height, 10, 80, 25);
    for (const speech_key& entry : speech_keys) {
        // A value of speech_unset passes through unchanged, because the fallback it is reset to is
        // itself.
        this->*entry.field = within_or(this->*entry.field, entry.low, entry.high, entry.fallback);
    }
    for (const voice_key& entry : voice_keys) {
        if ((this->*entry.field).size() > longest_voice_name) {
            (this->*entry.field).clear();
        }
    }
}

// Returns true when the tag is an integer key this code knows, and false so that the caller skips
// the leaf's data. Tags are searched in this order: comforts, the usual switches and numbers,
// speech, then the older keys.
bool character_config::read_int_leaf(velk_xml_reader& reader, const char* tag) {
    for (const int_key& entry : comfort_keys) {
        if (strcmp(tag, entry.key) == 0) {
            reader.read_data(&(this->*entry.field));
            return true;
        }
    }
    for (const int_key& entry : switch_and_number_keys) {
        if (strcmp(tag, entry.key) == 0) {
            reader.read_data(&(this->*entry.field));
            return true;
        }
    }
    for (const speech_key& entry : speech_keys) {
        if (strcmp(tag, entry.key) == 0) {
            reader.read_data(&(this->*entry.field));
            return true;
        }
    }
    int value = 0;
    if (strcmp(tag, "button_font_size") == 0) {
        if (reader.read_data(&value)) {
            // Old files kept the size two points smaller.
            button_font_lsize = value > INT_MAX - 2 ? INT_MAX : value + 2;
        }
        return true;
    }
    for (const auto& entry : old_palette_keys) {
        if (strcmp(tag, entry.key) == 0) {
            // A zero switch leaves the palette as it is. The function still returns true, because
            // its data has already been read.
            if (reader.read_data(&value) && value != 0) {
                font_colors_setting = entry.palette;
            }
            return true;
        }
    }
    return false;
}

// The `text` pointer picks the string field that a tag fills. Voice keys are checked after "name",
// "font" and "button_font", and integer tags are tried only when no string field matched.
void character_config::load_config_xml(velk_xml_reader& reader) {
    char tag[buffer_size];
    char value[buffer_size];
    while (reader.read_tag(tag, sizeof tag)) {
        if (log_level > 2) {
            log_printf("character_config::load_config_xml got %s\n", tag);
        }
        std::string* text = strcmp(tag, "name") == 0          ? &name
                            : strcmp(tag, "font") == 0        ? &font
                            : strcmp(tag, "button_font") == 0 ? &button_font
                                                              : nullptr;
        for (const voice_key& entry : voice_keys) {
            if (strcmp(tag, entry.key) == 0) {
                text = &(this->*entry.field);
            }
        }
        if (text != nullptr) {
            // The string changes only when reading succeeds, so a failed read keeps the earlier
            // value.
            if (reader.read_data(value, sizeof value)) {
                *text = value;
            }
        } else if (strcmp(tag, "font_size") == 0) {
            reader.read_data(&font_size);
        } else if (strcmp(tag, "button_font_lsize") == 0) {
            reader.read_data(&button_font_lsize);
        } else if (!read_int_leaf(reader, tag)) {
            // Skipping unknown tags lets a file written with keys this code does not know still
            // load.
            reader.skip_data();
        }
    }
    // The check runs after every leaf has been read, so values from older keys and out-of-range
    // values are corrected together.
    sanity_check();
}

// The button font size is always written as "button_font_lsize"; the older "button_font_size" is
// only ever read. Keys that equal their defaults are left out, and reading them back relies on the
// record already holding those defaults.
void character_config::write_xml(velk_xml_writer& writer) const {
    writer.write_tag("single_config", true);
    writer.write_leaf("name", name.c_str());
    writer.write_leaf("font", font.c_str());
    writer.write_leaf("font_size", font_size);
    writer.write_leaf("button_font", button_font.c_str());
    writer.write_leaf("button_font_lsize", button_font_lsize);
    for (const int_key& entry : switch_and_number_keys) {
        writer.write_leaf(entry.key, this->*entry.field);
    }
    for (const int_key& entry : comfort_keys) {
        if (this->*entry.field != 0) {
            writer.write_leaf(entry.key, this->*entry.field);
        }
    }
    for (const speech_key& entry : speech_keys) {
        if (this->*entry.field != entry.fallback) {
            writer.write_leaf(entry.key, this->*entry.field);
        }
    }
    for (const voice_key& entry : voice_keys) {
        if (!(this->*entry.field).empty()) {
            writer.write_leaf(entry.key, (this->*entry.field).c_str());
        }
    }
    writer.end_tag("single_config", true);
    writer.write_final_line_end();
}

// Rejects empty names, names over 255 characters, control characters, bytes of 127 and above, path
// separators and characters that file systems refuse. A leading dot is refused, which excludes "."
// and "..". For example, "a/b" and ".." fail, while "Zed Vane" passes.
bool character_config::usable_file_name(const std::string& text) {
    if (text.empty() || text.size() > max_file_name_length || text[0] == '.') {
        return false;
    }
    for (unsigned char c : text) {
        if (c < 32 || c > 126 || strchr("/\\:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    return true;
}

// An empty result means the file cannot be used at all; load and save both treat it as failure.
std::string character_config::file_path_for(const std::string& character_name) {
    const char* directory = velk_client_config_directory_path();
    if (directory == nullptr || !usable_file_name(character_name)) {
        return std::string();
    }
    return std::string(directory) + "/char_configs/" + character_name + ".cfg";
}
