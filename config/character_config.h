#pragma once
// One character's client preferences, kept in "<configuration directory>/char_configs/<name>.cfg".
// The file has no XML header line: one element "single_config" with one leaf per key; the
// comfort switches ("session_log", "session_log_html", "channel_timestamps", "non_ascii_as_dots",
// "speak_incoming_text", "notify_on_bell")
// follow, each only when on; then the speech details ("speech_rate", "speech_pitch", "speech_volume",
// "speech_voice", "speak_game_text", "speak_channels", "speak_notices", "speak_own_commands",
// "speech_interrupt_on_enter", "speech_backlog_limit", "speech_answer_lines", "speak_alerts",
// "fuel_alert_level", "place_sounds"), each kind's own voice ("speech_<kind>_rate", "_pitch" and
// "_voice" for game, channel, notice and alert) and the time a script call may take
// ("script_time_limit_ms"), each only when it differs from its default (a kind's voice: when set).

#include <cstdio>
#include <string>

#include "config/character_config_view.h"

class velk_xml_reader;
class velk_xml_writer;

class character_config {
  public:
    // The defaults, with the fonts copied from those in use.
    character_config(const char* name, const character_font& text_font, const character_font& button_font);

    // Back to the defaults for every integer key; the fonts stay.
    void load_defaults();
    // Every field except the name.
    void copyfrom(const character_config& other);
    void store_main_font(const character_font& font);
    void store_button_font(const character_font& font);

    // Reads the character's file; true when it held a "single_config" for `requested_name`.
    bool load(const char* requested_name);
    // The reading steps on an open file; load() uses it, and so can anything holding the bytes.
    bool load_from_stream(FILE* file, const char* requested_name);
    // Writes the character's file, replacing the old one only once the new one is complete.
    bool save() const;
    // The file's text.
    void write_xml(velk_xml_writer& writer) const;
    // The leaves inside "single_config", then the sanity rules.
    void load_config_xml(velk_xml_reader& reader);
    void sanity_check();

    // "<configuration directory>/char_configs/<name>.cfg", or empty when there is no configuration
    // directory yet or the name cannot be a file name.
    static std::string file_path_for(const std::string& name);
    // A name that is safe as a file name in "char_configs": printable, no path separators or
    // characters that file systems refuse, not starting with a dot, at most 255 characters.
    static bool usable_file_name(const std::string& name);

    std::string name;
    std::string font;
    int font_size = 9;
    std::string button_font;
    int button_font_lsize = 9;
    int keypad_walking = 1;
    int url_hotlinking = 1;
    int compact_mode = 0;
    int cmd_pushthrough = 0;
    int local_echo = 1;
    int cmd_separator = 1;
    int button_tooltips = 1;
    int mw_scrollbar_enable = 1;
    int locking_scrollback_enable = 0;
    int current_theme = 1;
    int current_background_theme = 2;
    int font_colors_setting = 0;
    int theme_bg_setting = 3;
    int main_scanner_window_pixels_per_ly = 41;
    int input_height = 48;
    int channel_window_enable = 0;
    int channel_window_height = 25;
    int channel_window_dupe = 1;
    int colorflash_enable = 1;
    // The player's comforts, after the usual keys and written only when on: sessions appended to
    // "logs/<name>/<yyyy-mm-dd>.txt" (or ".html"), and a time stamp on channel lines.
    int session_log = 0;
    int session_log_html = 0;
    int channel_timestamps = 0;
    int non_ascii_as_dots = 0;    // every byte of 128 and above shows as "." (no UTF-8)
    int speak_incoming_text = 0;  // speech output through the speech server
    int notify_on_bell = 0;       // the game's bell raises a desktop notice while the window is behind
    // How speech sounds (speech-dispatcher's ranges, -100 to 100) and what it speaks.
    int speech_rate = 0;
    int speech_pitch = 0;
    int speech_volume = 100;
    std::string speech_voice;  // a synthesis voice's name; empty: the speech server's default
    int speak_game_text = 1;
    int speak_channels = 1;
    int speak_notices = 1;
    int speak_own_commands = 0;
    int speech_interrupt_on_enter = 1;
    // Lines that may wait to be spoken, and the first lines of an answer spoken whatever follows.
    int speech_backlog_limit = 20;
    int speech_answer_lines = 10;
    int speak_alerts = 1;  // the game's thresholds announced (fuel low, arrival, a ship in range)
    int fuel_alert_level = 20;  // "fuel low" is said when fuel falls below it (whole units)
    int place_sounds = 1;       // soundpack sounds panned and softened by where their cause is
    // Each kind's own voice, over the general one: rate and pitch `speech_unset` and an empty voice
    // name leave that part to the general voice.
    static constexpr int speech_unset = -1000;
    int speech_game_rate = speech_unset;
    int speech_game_pitch = speech_unset;
    std::string speech_game_voice;
    int speech_channel_rate = speech_unset;
    int speech_channel_pitch = speech_unset;
    std::string speech_channel_voice;
    int speech_notice_rate = speech_unset;
    int speech_notice_pitch = speech_unset;
    std::string speech_notice_voice;
    int speech_alert_rate = speech_unset;
    int speech_alert_pitch = speech_unset;
    std::string speech_alert_voice;
    // The fields of each kind's own voice, in speech_kind's order after the general one (game text,
    // channel lines, notices, alerts).
    struct kind_voice_field {
        int character_config::*rate;
        int character_config::*pitch;
        std::string character_config::*voice;
    };
    static const kind_voice_field kind_voice_fields[4];
    // The wall time one call into the character's Lua scripts may take before it is stopped.
    int script_time_limit_ms = 1000;

  private:
    bool read_int_leaf(velk_xml_reader& reader, const char* tag);
};
