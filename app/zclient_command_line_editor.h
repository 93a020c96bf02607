// The main input line's editor: hands entered lines to the main window's command processor, walks
// with the number pad, and gives the client's keys their meaning (scrolling the main text window,
// freezing, font and window sizes, the break commands, the function-key commands).
#pragma once

#include <functional>
#include <string>

#include "app/client_key_chords.h"
#include "text/wx/velk_command_line_input.h"

class velk_ansi_display;
class velk_channel_window;

struct command_line_editor_links {
    std::function<void(const char* line, bool echo)> submit;  // the command processor
    std::function<bool(int code, bool repeating)> keypad_walk;
    std::function<bool()> logged_in;
    std::function<bool(const std::string& key)> script_key;  // true: the scripts' binding ran
    std::function<std::string(const std::string& line)> complete_line;  // Tab
    std::function<void()> relayout;
    std::function<void()> open_find;
    std::function<void(int step)> scanner_size;                                 // Ctrl+] +1, Ctrl+[ -1
    std::function<void(int step)> font_size;                                    // Ctrl+= +1, Ctrl+- -1
    std::function<bool(int code, bool ctrl, bool alt, bool shift)> speech_key;  // true: it was spoken
    // Ctrl+R: the history search's status line while it runs (empty when it ended) and what to speak.
    std::function<void(const std::string& status, const std::string& spoken)> history_search;
};

class zclient_command_line_editor : public velk_command_line_input {
  public:
    explicit zclient_command_line_editor(wxWindow* parent);

    void set_links(command_line_editor_links links, velk_ansi_display* main_display,
                   velk_channel_window* channels);

    int wheel_scroll(int notches) override;
    int command_entered(const std::string& text) override;
    int keypad_walk(int direction, bool repeating) override;
    int special_key(int key_code, bool ctrl, bool alt, bool shift) override;
    std::string complete_line(const std::string& line) override;
    void search_changed(const history_search& search, bool active) override;

  private:
    void newest();
    void freeze();
    bool main_frozen() const;
    void send_break(const char* command);
    bool font_or_size_key(int key_code, bool shift);
    // The key as the key table names it ("D", "Tab", "End"; empty: none of its keys).
    static std::string line_key_name(int key_code);
    // Carries out one of the input line's rows of the key table; false: not one of them.
    bool line_key(client_key_action action, bool shift);
    bool scroll_key(int key_code, bool ctrl, bool shift);
    bool function_key(int key_code, bool ctrl, bool alt, bool shift);
    void escape_key();
    void ctrl_c_key();

    command_line_editor_links links_;
    velk_ansi_display* main_display_ = nullptr;
    velk_channel_window* channels_ = nullptr;
};
