#pragma once
// The character configuration manager: a built-in default record, the record loaded for the
// current character, and which of them is current. Everything reads settings from current() and
// changes them through the setters here, which also keep menu ticks and windows in step through
// the attached character_config_view (none attached: memory only).

#include <memory>

#include "config/character_config.h"
#include "config/character_config_view.h"

class ZConfig {
  public:
    // The process-wide manager, created on first use.
    static ZConfig& instance();
    // Tests only: destroys the manager (without saving) and detaches the view; the next
    // instance() makes a new one.
    static void reset_for_tests();

    // Attaches what the settings are applied to (null detaches). May be called before the manager
    // exists; attach before first use so that the default record copies the fonts in use.
    static void set_view(character_config_view* view);

    // The record for a character: the loaded one when the name matches, else its file, else a copy
    // of the previous character's settings (or the defaults) under the new name. A null or empty
    // name gives the default record. The returned record stays valid until the next get_or_load.
    character_config* get_or_load(const char* name);
    // At start-up: `name` (the system configuration's "curr_config") or the default record becomes
    // current, and its fonts and spacing are applied.
    void setup_default_config(const char* name);
    // Saves the loaded record; the default record is never saved.
    void save_character_config_file();
    // The system audio switch: stores and saves it, starts or stops the audio output, sets the tick.
    void SetSystemAudio(int enabled);

    // On login: `name`'s record becomes current and every setting is applied to the windows.
    void switch_to_character(const char* name);
    // "Use Default Preferences": the current record back to the defaults (fonts stay), applied.
    void use_default_preferences();
    // Applies every setting of the current record: ticks, radio marks, modes, themes, layout.
    void apply_all_settings();
    // Rebuilds the fonts from the current record, then compact spacing.
    void apply_fonts();
    // Stores the fonts actually in use into the current record.
    void store_fonts_in_use();

    const character_config& current() const { return *current_; }
    const character_config& default_config() const { return *default_config_; }
    const character_config* loaded() const { return loaded_.get(); }

    // Setters: write the current record (memory only; the file follows at the next save) and apply.
    void set_button_tooltips(int value);
    void set_channel_window_dupe(int value);
    void set_channel_window_height(int value);
    void set_channel_window_enable(int value);
    void set_colorflash_enable(int value);
    void set_cmd_pushthrough(int value);
    void set_cmd_separator(int value);
    void set_compact_mode(int value);
    void set_font_colors_setting(int value);
    void set_input_height(int value);
    void set_keypad_walking(int value);
    void set_local_echo(int value);
    void set_locking_scrollback_enable(int value);
    void set_mw_scrollbar_enable(int value);
    void set_main_scanner_window_pixels_per_ly(int value);
    void set_url_hotlinking(int value);
    void set_current_theme(int value);
    void set_current_background_theme(int value);
    void set_theme_bg_setting(int value);
    void set_session_log(int value);
    void set_session_log_html(int value);
    void set_channel_timestamps(int value);
    void set_non_ascii_as_dots(int value);
    void set_speak_incoming_text(int value);
    // Rate, pitch, volume, voice, each kind's own voice, the kinds spoken, the fuel alert's level and
    // sound placement, copied from `speech` (its other fields are not read), then applied as a change
    // of speech.
    void set_speech_details(const character_config& speech);
    // 100 to 10000 ms (out of range: unchanged).
    void set_script_time_limit_ms(int ms);
    void set_notify_on_bell(int value) { current_->notify_on_bell = value != 0; }
    // The fonts as the font menus and size keys change them.
    void store_main_font(const character_font& font);
    void store_button_font(const character_font& font);

  private:
    ZConfig();
    // The attached view, or null.
    static character_config_view* view();
    std::unique_ptr<character_config> new_record(const char* name) const;
    void set_check(int menu_id, int value);
    void apply_radio_marks(bool first_item_when_unknown);

    std::unique_ptr<character_config> default_config_;
    std::unique_ptr<character_config> loaded_;
    character_config* current_ = nullptr;
};
