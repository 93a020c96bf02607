// The command input line: a native multi-line rich text entry with the client's key handling,
// named history lists (text/velk_command_history.h), clipboard paste and a masked password mode.
// The owner's reactions (submitting, walking, special keys, wheel, Tab completion) are the five
// virtuals.
#pragma once

#include <functional>
#include <string>

#include <wx/textctrl.h>

#include "text/history_search.h"
#include "text/masked_line.h"
#include "text/velk_command_history.h"

class velk_command_line_input : public wxTextCtrl {
  public:
    velk_command_line_input(wxWindow* parent, wxWindowID id, int history_capacity = 100);
    ~velk_command_line_input() override = default;

    void select_history(const std::string& name) { history_.select_history(name); }
    velk_history_list& get_history(const std::string& name) { return history_.get_history(name); }
    velk_command_history& history() { return history_; }

    void set_masked();
    void clear_masked();
    bool masked() const { return masked_; }
    void set_push_through(bool on) { push_through_ = on; }
    bool push_through() const { return push_through_; }
    void set_keypad_walking(bool on) { keypad_walking_ = on; }
    void manual_clipboard_paste();
    bool selection_is_empty() const;
    void clear_line();
    void set_font(const wxFont& font);
    // Replaces the line's text (while masked: the password's).
    void set_line(const std::string& text);
    // The UTF-8 text of the line as shown (stars while masked).
    std::string line_text() const;

    // Sees every key-down before the line's own handling (the main window's keyboard reach); true:
    // used there, the line does nothing with it.
    void set_first_key_handler(std::function<bool(int key_code, bool ctrl, bool alt, bool shift)> handler) {
        first_key_handler_ = std::move(handler);
    }

    // The key handling of one key-down and one character (public so that tests can send keys without
    // a keyboard).
    void handle_key_down(wxKeyEvent& event);
    void handle_char(wxKeyEvent& event);
    // Ctrl+R: the search through the current history list, while it runs.
    const history_search& search() const { return search_; }
    // Ends a running search as Escape does (before its list is replaced).
    void cancel_search();

    // Each returns nonzero when it handled the event; the base versions do nothing.
    virtual int wheel_scroll(int notches) { return 0; }
    virtual int command_entered(const std::string& text) { return 0; }
    virtual int keypad_walk(int direction, bool repeating) { return 0; }
    virtual int special_key(int key_code, bool ctrl, bool alt, bool shift) { return 0; }
    // Tab at the end of the line: the owner's completion of the line (unchanged: nothing to complete).
    virtual std::string complete_line(const std::string& line) { return line; }
    // The history search began, moved or ended (`active` false: ended, the line holds what it took or
    // gave back). The owner shows and speaks it.
    virtual void search_changed(const history_search& search, bool active) {}

  private:
    class edit_target;
    void on_key_down(wxKeyEvent& event);
    void paint_echo_soon();
    void on_key_up(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);
    // The keys while a search runs; true: used by the search.
    bool search_key(int key, bool ctrl, bool alt, bool shift);
    void show_search();
    // While masked: the keys that edit the secret; true: used.
    bool masked_key(int key, bool ctrl);
    void show_masked();
    void end_search(const std::string& line);
    void on_wheel(wxMouseEvent& event);
    void on_paste(wxClipboardTextEvent& event);
    void apply_colors();
    void submit();
    void complete_at_end();
    bool whole_text_selected() const;
    static int keypad_direction(int key_code);

    std::function<bool(int key_code, bool ctrl, bool alt, bool shift)> first_key_handler_;
    velk_command_history history_;
    history_search search_;
    bool masked_ = false;
    masked_line secret_;
    bool push_through_ = false;
    bool keypad_walking_ = false;
    bool last_key_pending_ = false;
    int last_key_ = 0;
    bool last_key_ctrl_ = false;
    int wheel_accumulator_ = 0;
    bool echo_paint_pending_ = false;
};
