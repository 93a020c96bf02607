// The services the client shell's logic needs from the windows, the settings and the game connection.
// The logic (commands, server events, text stream, exit flow) talks only to these interfaces, so it runs
// and is tested without a display; velk_mw implements them with the real windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// ANSI attribute/colour pairs used by the shell's own output.
constexpr int ANSI_ATTR_NORMAL = 0;
constexpr int ANSI_ATTR_BRIGHT = 1;
constexpr int ANSI_COLOR_YELLOW = 51;
constexpr int ANSI_COLOR_WHITE = 55;

// The main text display (the scrollback window with its ANSI parser).
class mw_display_port {
  public:
    virtual ~mw_display_port() = default;
    virtual void jump_to_bottom() = 0;
    virtual void reset_colors() = 0;
    virtual void set_ansi_codes(int attribute, int color) = 0;
    // Local text of the shell, appended unchanged.
    virtual void append_text(const char* text) = 0;
    // Game text: bytes for the ANSI input (escape sequences are parsed).
    virtual void append_game_bytes(const char* bytes, size_t length) = 0;
    // Channel text: bytes for the tilde input ("~R" and the like are colours; escape bytes are not).
    virtual void append_channel_bytes(const char* bytes, size_t length) = 0;
    virtual void refresh() = 0;
    // A repaint for newly received text: the window may space these so that a flood of text is
    // drawn at a steady rate rather than at every packet.
    virtual void refresh_for_new_text() { refresh(); }
    virtual void clear() = 0;
    virtual void fill_test_pattern() = 0;
    virtual void parse_colorflash(const char* arguments) = 0;
    virtual void flash() = 0;
    // True while the view follows the newest text.
    virtual bool following() const = 0;
    virtual void clear_new_text_mark() = 0;
    virtual bool received_new_text() const = 0;
};

// The tabbed channel window.
class mw_channel_port {
  public:
    virtual ~mw_channel_port() = default;
    virtual void channel_text(const char* channel, const char* text) = 0;
    // Makes the named tab when it is missing, empty and without a new-text mark (a capture tab made
    // again at the log-in).
    virtual void open_tab(const char* channel) { channel_text(channel, ""); }
    virtual void clear_tabs() = 0;
    virtual void clear_new_text_marks() = 0;
    virtual void refresh_all() = 0;
};

// The main input line.
class mw_input_port {
  public:
    virtual ~mw_input_port() = default;
    virtual bool masked() const = 0;
    virtual void set_masked() = 0;
    virtual void clear_masked() = 0;
    virtual void flash() = 0;
    virtual void select_history(const char* name) = 0;
    virtual void set_pushthrough(bool on) = 0;
    // History entry n (1 is the line being edited); null when the history holds no such entry.
    virtual const char* history_entry(int n) const = 0;
    // A named history list's commands, newest first (a line typed in password mode is never among
    // them), and a count that changes whenever one is recorded there.
    virtual std::vector<std::string> history_commands(const char* name) const { return {}; }
    virtual unsigned history_revision(const char* name) const { return 0; }
    // The named list becomes one of `capacity` commands holding `newest_first`.
    virtual void replace_history(const char* name, const std::vector<std::string>& newest_first, int capacity) {}
};

// The frame itself: title, beep, layout, dialogs, browser, the process.
enum class exit_dialog_kind { newbie_quit, save_quit, pgm_exit, newbie_disconnect, disconnect };
// The dialogs' buttons (the toolkit's standard OK, NO and CANCEL roles); CANCEL only hides a dialog.
constexpr int DIALOG_BUTTON_OK = 1;
constexpr int DIALOG_BUTTON_NO = 2;
constexpr int DIALOG_BUTTON_CANCEL = 3;

class mw_window_port {
  public:
    virtual ~mw_window_port() = default;
    virtual void set_title(const char* title) = 0;
    virtual void set_status_text(const char* text) = 0;
    virtual void beep() = 0;
    virtual void request_relayout() = 0;
    virtual void show_dialog(exit_dialog_kind kind) = 0;
    // Starts the system browser; false when it could not be started.
    virtual bool open_browser(const char* url) = 0;
    // The orderly end: stop audio, save the character configuration, destroy the main window.
    virtual void orderly_exit() = 0;
    // The forced end when the window did not go away.
    virtual void forced_exit() = 0;
};

// The settings the shell reads and the stores it changes (character and system configuration).
class mw_settings_port {
  public:
    virtual ~mw_settings_port() = default;
    virtual bool local_echo() const = 0;
    virtual bool cmd_separator() const = 0;
    virtual bool cmd_pushthrough() const = 0;
    virtual bool channel_window_enable() const = 0;
    virtual bool channel_window_dupe() const = 0;
    virtual bool colorflash_enable() const = 0;
    virtual bool system_audio_enable() const = 0;
    // A time stamp in front of each channel line (a comfort, off unless the player turns it on).
    virtual bool channel_timestamps() const { return false; }
    // The game's bell raises a desktop notice while the window is in the background (off unless the
    // player turns it on).
    virtual bool notify_on_bell() const { return false; }
    // Makes the named character's configuration current and re-applies it to the windows and menus.
    virtual void switch_character(const char* name) = 0;
    virtual void set_session_name(const char* name) = 0;
    virtual void set_uuid(const char* uuid) = 0;
    // The installation identifier; created when still empty.
    virtual const char* uuid() = 0;
    virtual const char* config_directory() const = 0;
};

// The sound player seam: audio playout requests from the server end here.
class sound_player_port {
  public:
    virtual ~sound_player_port() = default;
    virtual void play(const char* sound_name) = 0;
};

// Command output goes back to the game tab that asked for it, named by the tab's id.
class tab_output_port {
  public:
    virtual ~tab_output_port() = default;
    virtual void show_tab_output(std::string_view tab_id, std::string_view text) = 0;
};

// The ports the main window gives its core, which hands each part the ones it uses.
struct velk_mw_ports {
    mw_display_port* display = nullptr;
    mw_channel_port* channels = nullptr;
    mw_input_port* input = nullptr;
    mw_window_port* window = nullptr;
    mw_settings_port* settings = nullptr;
    sound_player_port* sound = nullptr;  // null: sounds are logged and not played
    tab_output_port* tab_output = nullptr;  // null: command output is logged and dropped
};
