// The main window's text children with the text library's windows: the main ANSI display, the
// tabbed channel window and the input line, each behind the shell's port.
#include <cstring>

#include <wx/clipbrd.h>
#include <wx/uiaction.h>

#include "app/mw_text_children.h"
#include "app/zclient_ansi_window.h"
#include "app/zclient_command_line_editor.h"
#include "text/wx/velk_channel_window.h"
#include "text/wx/velk_input_window.h"
#include "widgets/wx/velk_accessible.h"

namespace {
// Adapts the main ANSI display to the shell's display port by forwarding each call. Game bytes go
// to the display's ANSI path, channel bytes to its tilde-text path, and plain text to
// display_text.
class display_port : public mw_display_port {
  public:
    explicit display_port(velk_main_ansi_display* display) : display_(display) {}
    void jump_to_bottom() override { display_->jump_to_bottom(); }
    void reset_colors() override { display_->reset_colors(); }
    void set_ansi_codes(int attribute, int color) override { display_->set_ansi_codes(attribute, color); }
    void append_text(const char* text) override { display_->display_text(text); }
    void append_game_bytes(const char* bytes, size_t length) override {
        display_->xdisplay_ansi_text(bytes, length);
    }
    void append_channel_bytes(const char* bytes, size_t length) override {
        display_->xdisplay_tilde_text(bytes, length);
    }
    void refresh() override { display_->refresh(); }
    void refresh_for_new_text() override { display_->refresh_for_new_text(); }
    void clear() override { display_->clear_display(); }
    void fill_test_pattern() override { display_->debug_fill(); }
    void parse_colorflash(const char* arguments) override { display_->parse_colorflash(arguments); }
    void flash() override { display_->flash(); }
    // Turns the display's integer scroll-lock state into a bool: any nonzero value reads as true.
    bool following() const override { return display_->get_scroll_lock_state() != 0; }
    void clear_new_text_mark() override { display_->clear_new_text_mark(); }
    bool received_new_text() const override { return display_->new_text(); }

  private:
    velk_main_ansi_display* display_;
};

// Adapts the tabbed channel window to the shell's channel port.
class channel_port : public mw_channel_port {
  public:
    explicit channel_port(velk_channel_window* window) : window_(window) {}
    void channel_text(const char* channel, const char* text) override {
        // The length comes from strlen, so text must be NUL-terminated.
        window_->display_tilde_text(channel, text, std::strlen(text));
    }
    void open_tab(const char* channel) override { window_->find_or_create_channel(channel, false); }
    void clear_tabs() override { window_->clear_tabs(); }
    void clear_new_text_marks() override { window_->clear_new_text_marks(); }
    void refresh_all() override { window_->refresh_all(); }

  private:
    velk_channel_window* window_;
};

// Adapts the input line to the shell's input port. Masking, history and push-through calls go to
// the command-line editor; flash goes to the surrounding input window.
class input_port : public mw_input_port {
  public:
    input_port(velk_input_window* window, zclient_command_line_editor* editor)
        : window_(window), editor_(editor) {}
    bool masked() const override { return editor_->masked(); }
    void set_masked() override { editor_->set_masked(); }
    void clear_masked() override { editor_->clear_masked(); }
    void flash() override { window_->flash(); }
    void select_history(const char* name) override { editor_->select_history(name); }
    void set_pushthrough(bool on) override { editor_->set_push_through(on); }
    const char* history_entry(int n) const override {
        velk_history_list& list = editor_->history().current();
        // Slot 0 and any slot at or past slot_count give null. Slot 1 is returned whether or not
        // it is filled, while slots from 2 up must be filled; with 5 slots, n=1 always yields
        // text, n=3 only if filled, and n=5 gives null.
        if (n < 1 || n >= list.slot_count() || (n >= 2 && !list.filled(n))) {
            return nullptr;
        }
        return list.slot(n).c_str();
    }
    std::vector<std::string> history_commands(const char* name) const override {
        return editor_->history().get_history(name).commands();
    }
    unsigned history_revision(const char* name) const override {
        return editor_->history().get_history(name).revision();
    }
    void replace_history(const char* name, const std::vector<std::string>& newest_first, int capacity) override {
        // The search must be cancelled before the list it reads is swapped out.
        editor_->cancel_search();  // it reads the list being replaced
        editor_->history().replace_history(name, newest_first, capacity);
    }

  private:
    velk_input_window* window_;
    zclient_command_line_editor* editor_;
};

// Factory handed to velk_input_window so its editor is a zclient_command_line_editor; the
// constructor's static_cast relies on this.
velk_command_line_input* make_editor(wxWindow* parent) {
    return new zclient_command_line_editor(parent);
}

// A URL click goes to the main window; a middle click pastes into this command line.
zclient_display_links display_links(const mw_input_callbacks& callbacks,
                                    zclient_command_line_editor* editor) {
    zclient_display_links links;
    links.open_url = callbacks.open_url;
    // The lambda keeps the editor pointer by value, so the link acts on that editor for as long as
    // it exists.
    links.middle_click = [editor] { editor->manual_clipboard_paste(); };
    return links;
}

// Builds the display, channel window and input line under one parent and hands out the three ports
// over them.
class wx_text_children : public mw_text_children {
  public:
    // Members are initialised in declaration order, and each depends on the one before. editor_
    // comes from input_window_, display_ needs editor_ for its middle-click link, and the ports
    // need all three pointers, so reordering the fields would use them before they are set.
    wx_text_children(wxWindow* parent, mw_input_callbacks callbacks)
        : input_window_(new velk_input_window(parent, wxID_ANY, "main input window", make_editor)),
          editor_(static_cast<zclient_command_line_editor*>(input_window_->editor())),
          display_(new velk_main_ansi_display(parent, wxID_ANY, display_links(callbacks, editor_))),
          channel_window_(std::make_unique<velk_channel_window>(parent)),
          channels_(channel_window_.get()),
          display_port_(display_),
          channel_port_(channels_),
          input_port_(input_window_, editor_) {
        // A new input line recalls "connect" first after a disconnect.
        editor_->get_history("disconnected").record("connect");
        // Records "connect" into the "disconnected" history and selects that history, so the first
        // recall offers "connect".
        editor_->select_history("disconnected");
        command_line_editor_links links;
        links.submit = callbacks.command_entered;
        links.keypad_walk = callbacks.keypad_walk;
        links.logged_in = callbacks.logged_in;
        links.script_key = callbacks.script_key;
        links.complete_line = callbacks.complete_line;
        links.relayout = callbacks.relayout;
        links.open_find = callbacks.open_find;
        links.scanner_size = callbacks.scanner_size;
        links.font_size = callbacks.font_size;
        links.speech_key = callbacks.speech_key;
        links.history_search = callbacks.history_search;
        // This runs in the body because set_links needs display_ and channels_ already built.
        editor_->set_links(std::move(links), display_, channels_);
        // A screen reader announces the field by this name rather than as a bare text field.
        velk_name_accessible(*editor_, "Command line");
        // The channel window starts hidden until show_channel_window turns it on.
        channels_->set_shown(false);
    }

    wxWindow* main_display_window() override { return display_; }
    wxWindow* input_window() override { return input_window_; }
    wxTextCtrl* input_line() override { return editor_; }
    mw_display_port& display() override { return display_port_; }
    mw_channel_port& channels() override { return channel_port_; }
    mw_input_port& input() override { return input_port_; }

    void place_channel_window(int x, int y, int width, int height) override {
        channels_->set_rect(x, y, width, height);
    }
    void show_channel_window(bool shown) override {
        // set_shown is called only on a real change, so repeating the current state does nothing.
        if (channels_->shown() != shown) {
            channels_->set_shown(shown);
        }
    }
    bool channel_window_shown() override { return channels_->shown(); }
    velk_tabbed_window* channel_tabs() override { return channels_; }
    velk_textctrl* main_display_control() override { return display_; }
    // Returns null while the channel window is hidden. When name is given, it receives the current
    // tab's name, or "(no channel)" when there is no current panel.
    velk_textctrl* current_channel_display(std::string* name) override {
        if (!channels_->shown()) {
            return nullptr;
        }
        velk_tabbed_window_single_panel* panel = channels_->current();
        if (name != nullptr) {
            *name = panel != nullptr ? panel->name : "(no channel)";
        }
        return channels_->current_display();
    }

    void give_input_focus() override { editor_->SetFocus(); }
    void paste_into_command_line() override { editor_->manual_clipboard_paste(); }
    void set_scrollbar_shown(bool shown) override { display_->set_scrollbar_shown(shown); }
    void set_url_hotlinking(bool enabled) override { velk_textctrl_model::set_url_hotlinking(enabled); }
    void set_ansi_palette(int setting) override { velk_ansi_display::set_color_display_mode(setting); }
    void set_keypad_walking(bool enabled) override { editor_->set_keypad_walking(enabled); }
    void set_last_command_selection(bool enabled) override { editor_->set_push_through(enabled); }

    // Chooses between the two exports of the main display's ANSI text; html false matches
    // main_display_plain_text.
    std::string main_display_text(bool html) override {
        if (!html) {
            return display_->ansi().plain_export();
        }
        return display_->ansi().html_export();
    }
    std::string main_display_plain_text() override { return display_->ansi().plain_export(); }
    std::string channel_plain_text(const std::string& channel) override {
        // A linear search for the first tab whose name matches exactly. An unknown channel gives
        // an empty string, the same as an empty tab.
        for (velk_channel_window_panel* panel : channels_->channels()) {
            if (panel->name == channel) {
                return panel->display->ansi().plain_export();
            }
        }
        return std::string();
    }

    // Feeds a line as if typed and entered: focus, text, caret at the end, then Return. The text
    // must be in place before the key-down.
    void type_line(const std::string& line) override {
        editor_->SetFocus();
        editor_->set_line(line);
        editor_->SetInsertionPointEnd();
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(editor_);
        // The key-down goes straight to the editor's own handler, so Return is handled as the
        // editor handles a typed one.
        editor_->handle_key_down(enter);
        wxKeyEvent release(wxEVT_KEY_UP);
        release.m_keyCode = WXK_RETURN;
        // The key-up goes through the event handler chain, closing the key press for anything that
        // tracks it.
        editor_->GetEventHandler()->ProcessEvent(release);
    }
    std::string input_text() override { return editor_->line_text(); }

  private:
    // input_window_ and display_ are wx child windows of the parent, which destroys them; this
    // class does not delete them.
    velk_input_window* input_window_;
    zclient_command_line_editor* editor_;
    velk_main_ansi_display* display_;
    // Not a window itself (a rectangle of the main window): ours to delete, before the main window's
    // children go.
    std::unique_ptr<velk_channel_window> channel_window_;
    // A plain alias of channel_window_, which owns the window.
    velk_channel_window* channels_;
    display_port display_port_;
    channel_port channel_port_;
    input_port input_port_;
};
}  // namespace

// Creates the wx version behind the shell's mw_text_children interface; the callbacks are moved
// in.
std::unique_ptr<mw_text_children> create_mw_text_children(wxWindow* parent, mw_input_callbacks callbacks) {
    return std::make_unique<wx_text_children>(parent, std::move(callbacks));
}
