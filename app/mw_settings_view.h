// What the character configuration changes outside itself, applied to the main window and the
// process-wide fonts and themes. Exists from boot on; the main window attaches itself while it exists.
// Before it does (and after it is gone) window changes have nowhere to go and only the fonts and
// themes are applied.
#pragma once

#include <string>

#include "config/character_config_view.h"
#include "text/velk_ansi_parser.h"

class velk_mw;

class mw_settings_view : public character_config_view {
  public:
    void attach(velk_mw* window) { window_ = window; }

    character_font current_text_font() override;
    character_font current_button_font() override;
    void apply_text_font(const std::string& description, int size) override;
    void apply_button_font(const std::string& description, int size) override;
    void set_menu_check(int menu_id, bool checked) override;
    void set_button_tooltips(bool enabled) override;
    void set_compact_spacing(bool compact) override;
    void set_ansi_palette(int setting) override;
    void set_keypad_walking(bool enabled) override;
    void set_last_command_selection(bool enabled) override;
    void set_url_hotlinking(bool enabled) override;
    void set_non_ascii_as_dots(bool on) override { velk_ansi_parser::set_non_ascii_as_dots(on); }
    void set_speech_enabled(bool on) override;
    void set_script_time_limit(int ms) override;
    void set_main_scrollbar(bool shown) override;
    void set_channel_window(bool shown) override;
    void set_scanner_scale(int pixels_per_ly) override;
    void request_relayout() override;
    void redraw_buttons(int button_theme) override;
    void redraw_background(int background_theme, int background_style) override;
    bool start_audio_output() override;
    void stop_audio_output() override;

  private:
    void relayout();
    void tick_high_contrast();

    velk_mw* window_ = nullptr;
};
