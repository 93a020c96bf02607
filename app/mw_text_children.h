// The main window's text children (main display, channel window, input line) behind the shell's
// ports. The one file that knows the text library's window classes implements this.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/shell_ports.h"

class wxWindow;
class wxFont;
class wxTextCtrl;
class velk_tabbed_window;
class velk_textctrl;

// What the text children ask of the main window.
struct mw_input_callbacks {
    // A line entered in the input line (echo: shown in the main display when local echo is on).
    std::function<void(const char* line, bool echo)> command_entered;
    std::function<bool(int code, bool repeating)> keypad_walk;
    std::function<bool()> logged_in;
    // A key bound by the character's scripts ("F5", "Ctrl+Shift+F1"): true when its binding ran.
    std::function<bool(const std::string& key)> script_key;
    // Tab in the input line: the line with its last word completed (Tab again: the next candidate).
    std::function<std::string(const std::string& line)> complete_line;
    std::function<void()> relayout;
    // A URL clicked in the main display.
    std::function<void(const std::string& url)> open_url;
    // Ctrl+F in the input line: the find field.
    std::function<void()> open_find;
    // Ctrl+] (+1) and Ctrl+[ (-1): the main scanner window's map size, as the Scanners menu.
    std::function<void(int step)> scanner_size;
    // Ctrl+= (+1) and Ctrl+- (-1): the main font's size, kept for the character as the Themes menu's
    // Bigger and Smaller Font keep it.
    std::function<void(int step)> font_size;
    // Ctrl+Shift+A and Ctrl+Shift+L: the game half spoken (true when the key was one of them).
    std::function<bool(int code, bool ctrl, bool alt, bool shift)> speech_key;
    // Ctrl+R in the input line: the history search's status (empty: it ended) and the words to speak.
    std::function<void(const std::string& status, const std::string& spoken)> history_search;
};

class mw_text_children {
  public:
    virtual ~mw_text_children() = default;
    virtual wxWindow* main_display_window() = 0;
    // The channel window is a rectangle of the main window (its tabs and displays are children of it).
    virtual void place_channel_window(int x, int y, int width, int height) = 0;
    virtual void show_channel_window(bool shown) = 0;
    virtual wxWindow* input_window() = 0;
    // The text entry inside the input window, which keeps the keyboard focus.
    virtual wxTextCtrl* input_line() = 0;
    virtual mw_display_port& display() = 0;
    virtual mw_channel_port& channels() = 0;
    virtual mw_input_port& input() = 0;

    // Window chores of the main window's tick.
    virtual void give_input_focus() = 0;
    virtual void paste_into_command_line() = 0;
    virtual void set_scrollbar_shown(bool shown) = 0;
    virtual void set_url_hotlinking(bool enabled) = 0;
    virtual void set_ansi_palette(int setting) = 0;
    virtual void set_keypad_walking(bool enabled) = 0;
    virtual void set_last_command_selection(bool enabled) = 0;
    // Saving the scrollback: plain text or HTML with colours.
    virtual std::string main_display_text(bool html) = 0;
    // Everything in the main display as plain text (tests and the demo script read it).
    virtual std::string main_display_plain_text() = 0;
    // Simulates a typed line in the input line followed by Enter (tests and the demo script).
    virtual void type_line(const std::string& line) = 0;
    virtual std::string input_text() = 0;
    // A channel tab's text, plain ("" when the tab does not exist).
    virtual std::string channel_plain_text(const std::string& channel) = 0;
    virtual bool channel_window_shown() = 0;
    // The channel window's tabs (the keyboard reaches them).
    virtual velk_tabbed_window* channel_tabs() = 0;
    // The scrollbacks the find field searches: the main text, and the channel tab in view (null
    // while the channel window is hidden; `name` gets the tab's name).
    virtual velk_textctrl* main_display_control() = 0;
    virtual velk_textctrl* current_channel_display(std::string* name) = 0;
};

std::unique_ptr<mw_text_children> create_mw_text_children(wxWindow* parent, mw_input_callbacks callbacks);
