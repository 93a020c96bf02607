#pragma once
// What the character configuration changes outside itself: menu ticks, windows, fonts and the
// audio output. The main window implements this; the configuration code never sees the toolkit.

#include <string>

// A font as the configuration stores it: the toolkit's native description text and a size in points.
struct character_font {
    std::string description;
    int size = 0;
};

class character_config_view {
  public:
    virtual ~character_config_view() = default;

    // The fonts in use now; new records copy them.
    virtual character_font current_text_font() = 0;
    virtual character_font current_button_font() = 0;
    // Rebuild the global fonts from a description at a size and apply them to their windows. When
    // the description cannot be used, only the size is applied.
    virtual void apply_text_font(const std::string& description, int size) = 0;
    virtual void apply_button_font(const std::string& description, int size) = 0;

    // Check or radio menu item `menu_id` is marked (radio: the others of its group clear).
    virtual void set_menu_check(int menu_id, bool checked) = 0;

    virtual void set_button_tooltips(bool enabled) = 0;
    virtual void set_compact_spacing(bool compact) = 0;
    // 1 bright, 2 ZMud-style, 3 GMud-style, anything else the default palette.
    virtual void set_ansi_palette(int font_colors_setting) = 0;
    virtual void set_keypad_walking(bool enabled) = 0;
    // The input line keeps the last command selected; the view applies it only while playing.
    virtual void set_last_command_selection(bool enabled) = 0;
    virtual void set_url_hotlinking(bool enabled) = 0;
    virtual void set_non_ascii_as_dots(bool on) {}
    // Speech output on or off, with the current record's speech details; turning it on (again)
    // connects to the speech server anew.
    virtual void set_speech_enabled(bool on) {}
    // The wall time one call into the character's scripts may take.
    virtual void set_script_time_limit(int ms) {}
    virtual void set_main_scrollbar(bool shown) = 0;
    virtual void set_channel_window(bool shown) = 0;
    virtual void set_scanner_scale(int pixels_per_ly) = 0;
    // Marks the window layout for redoing on the next tick (`relayout_pending`).
    virtual void request_relayout() = 0;
    virtual void redraw_buttons(int button_theme) = 0;
    virtual void redraw_background(int background_theme, int background_style) = 0;

    // The audio output; start gives false when no device could be opened.
    virtual bool start_audio_output() = 0;
    virtual void stop_audio_output() = 0;
};
