/*
 * Sits between the input line and the rest of the client, and reaches the client only through the
 * callbacks, main display and channel window given to set_links. Until set_links is called, every
 * callback is empty and both pointers are null. Each step guards against these being unset, so
 * keys then do little or nothing. special_key offers a key to each handler in a fixed order, and
 * the first one that takes it ends the search. Many handlers then jump the main display back to
 * its newest text.
 */
#include "app/zclient_command_line_editor.h"

#include <algorithm>
#include <cstdio>

#include <wx/clipbrd.h>

#include "app/client_key_chords.h"
#include "app/scripting_wiring_keys.h"
#include "config/zconfig.h"
#include "scripting/key_bindings.h"
#include "text/wx/velk_ansi_display.h"
#include "text/wx/velk_channel_window.h"
#include "widgets/wx/velk_font.h"

zclient_command_line_editor::zclient_command_line_editor(wxWindow* parent)
    : velk_command_line_input(parent, wxID_ANY) {}

void zclient_command_line_editor::set_links(command_line_editor_links links, velk_ansi_display* main_display,
                                            velk_channel_window* channels) {
    links_ = std::move(links);
    main_display_ = main_display;
    channels_ = channels;
}

bool zclient_command_line_editor::main_frozen() const {
    // A scroll-lock state of 0 counts as frozen. Without a main display, nothing is frozen.
    return main_display_ != nullptr && main_display_->get_scroll_lock_state() == 0;
}

void zclient_command_line_editor::newest() {
    if (main_display_ != nullptr) {
        main_display_->jump_to_bottom();
    }
}

void zclient_command_line_editor::freeze() {
    if (main_display_ != nullptr) {
        main_display_->freeze_scrollback();
    }
}

// Clears the line first, so the text typed so far is not sent along with the break. It then jumps
// to the newest text so the reply shows.
void zclient_command_line_editor::send_break(const char* command) {
    clear_line();
    // The break bytes go to the server as commands of their own, without echo.
    if (links_.submit) {
        links_.submit(command, false);
    }
    newest();
}

// Any nonzero count scrolls exactly three rows, whatever its size. The scrollback is frozen first.
// The result is 1 when the notches were used and 0 when there was nothing to scroll.
int zclient_command_line_editor::wheel_scroll(int notches) {
    if (notches == 0 || main_display_ == nullptr) {
        return 0;
    }
    freeze();
    if (notches < 0) {
        main_display_->scroll_up(3);
    } else {
        main_display_->scroll_down(3);
    }
    return 1;
}

int zclient_command_line_editor::command_entered(const std::string& text) {
    // A frozen display jumps to its newest text before the line goes out. The line is sent with
    // echo, and 1 is returned even when no submit callback is set.
    if (main_frozen()) {
        newest();
    }
    if (links_.submit) {
        links_.submit(text.c_str(), true);
    }
    return 1;
}

int zclient_command_line_editor::keypad_walk(int direction, bool repeating) {
    // Returns 1 only when the callback exists and reports that it took the step.
    return links_.keypad_walk && links_.keypad_walk(direction, repeating) ? 1 : 0;
}

std::string zclient_command_line_editor::complete_line(const std::string& line) {
    // Without a completer, the line comes back unchanged.
    return links_.complete_line ? links_.complete_line(line) : line;
}

void zclient_command_line_editor::search_changed(const history_search& search, bool active) {
    if (!links_.history_search) {
        return;
    }
    // When the search ends, both strings are empty, which tells the owner to clear its status
    // line.
    if (!active) {
        links_.history_search("", "");
        return;
    }
    // The ear hears the command found, or that there is none; the query it typed itself.
    const std::string spoken = search.query().empty() ? "History search"
                               : search.failed()      ? "no match"
                                                      : search.match();
    links_.history_search(search.status(), spoken);
}

// Tried in order: first unfreeze the main text; then, if the current channel is following (or
// there is no channel window), clear the line and every selection; otherwise bring the current
// channel to its newest text.
void zclient_command_line_editor::escape_key() {
    if (main_frozen()) {
        newest();
    } else if (channels_ == nullptr || channels_->current_following()) {
        clear_line();
        if (main_display_ != nullptr) {
            main_display_->model().clear_selection();
        }
        if (channels_ != nullptr) {
            channels_->current_clear_selection();
        }
    } else {
        channels_->current_jump_to_bottom(true);
    }
}

// When text is selected in the line, it is copied and the selection collapses to its end, leaving
// the line untouched. The selection collapses even if the clipboard cannot be opened.
void zclient_command_line_editor::ctrl_c_key() {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from != to) {
        wxString selected = GetStringSelection();
        if (wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject(selected));
            wxTheClipboard->Close();
        }
        SetSelection(to, to);
        return;
    }
    // With no selection in the line, a selection in the main display is cleared first. Only when
    // there is none is the break sent.
    clear_line();
    if (main_display_ != nullptr && main_display_->model().selection_active()) {
        main_display_->model().clear_selection();
    } else {
        send_break("\x03");
    }
}

// Called only with Ctrl held. Returns true when it used the key.
bool zclient_command_line_editor::font_or_size_key(int key_code, bool shift) {
    ZConfig& config = ZConfig::instance();
    const character_config& current = config.current();
    bool plus = key_code == '+' || key_code == '=' || key_code == WXK_NUMPAD_ADD;
    bool minus = key_code == '-' || key_code == '_' || key_code == WXK_NUMPAD_SUBTRACT;
    if (plus || minus) {
        if (shift) {
            // Shift plus or minus steps the channel window's height by 5, kept within 10 to 80.
            // For example, 78 + 5 is stored as 80.
            int height = current.channel_window_height + (plus ? 5 : -5);
            config.set_channel_window_height(std::clamp(height, 10, 80));
        } else {
            // As the menu's Bigger and Smaller Font: a player who needs large text needs it at the next
            // start too.
            if (links_.font_size) {
                links_.font_size(plus ? 1 : -1);
            } else if (int size = get_text_font_size() + (plus ? 1 : -1); size >= 3) {
                set_text_font_size(size);
            }
            newest();
        }
        if (links_.relayout) {
            links_.relayout();
        }
        return true;
    }
    bool open_bracket = key_code == '[' || key_code == '{';
    bool close_bracket = key_code == ']' || key_code == '}';
    if ((open_bracket || close_bracket) && shift) {
        // The opening bracket shrinks the input line and the closing one grows it, by 12 each
        // time, within 24 to 800. Unshifted brackets are handled below.
        int height = current.input_height + (open_bracket ? -12 : 12);
        config.set_input_height(std::clamp(height, 24, 800));
        if (links_.relayout) {
            links_.relayout();
        }
        return true;
    }
    if (open_bracket || close_bracket) {
        if (links_.scanner_size) {
            links_.scanner_size(close_bracket ? 1 : -1);
        }
        return true;
    }
    if (key_code == '9' && shift) {
        config.set_mw_scrollbar_enable(current.mw_scrollbar_enable != 0 ? 0 : 1);
        return true;
    }
    // Returning true for the remaining digits keeps them out of the line.
    return key_code >= '0' && key_code <= '9';  // the other Ctrl+digits are swallowed
}

bool zclient_command_line_editor::scroll_key(int key_code, bool ctrl, bool shift) {
    if (main_display_ == nullptr) {
        return false;
    }
    bool up = (key_code == WXK_UP && ctrl) || key_code == WXK_PAGEUP || key_code == WXK_NUMPAD_PAGEUP;
    bool down = (key_code == WXK_DOWN && ctrl) || key_code == WXK_PAGEDOWN || key_code == WXK_NUMPAD_PAGEDOWN;
    if (!up && !down) {
        return false;
    }
    // Arrow keys scroll only with Ctrl, so for them Shift alone picks two-row steps. Page keys
    // need both Ctrl and Shift for that. For example, Ctrl+Shift+Up scrolls two rows, while
    // Shift+PageUp turns a whole page.
    bool page_key = key_code != WXK_UP && key_code != WXK_DOWN;
    bool two_rows = page_key ? (ctrl && shift) : shift;
    freeze();
    if (two_rows) {
        up ? main_display_->scroll_up(2) : main_display_->scroll_down(2);
    } else {
        up ? main_display_->page_up() : main_display_->page_down();
    }
    return true;
}

bool zclient_command_line_editor::function_key(int key_code, bool ctrl, bool alt, bool shift) {
    if (key_code < WXK_F1 || key_code > WXK_F12) {
        return false;
    }
    if (links_.script_key) {
        // A script binding goes first, named as the key table writes the chord with modifiers and
        // the F number.
        const std::string name = key_chord_name(ctrl, alt, shift, "F" + std::to_string(key_code - WXK_F1 + 1));
        if (links_.script_key(name)) {
            newest();
            return true;
        }
    }
    // Alt alone, no login check, or not being logged in leaves the key to other handlers.
    if ((alt && !ctrl && !shift) || !links_.logged_in || !links_.logged_in()) {
        return false;
    }
    char command[8];
    // Ctrl outranks Shift as the prefix. For example, Ctrl+F3 sends "cf03", Shift+F12 sends "sf12"
    // and F1 sends "f01". The longest form fits the 8-byte buffer.
    std::snprintf(command, sizeof command, "%sf%02d", ctrl ? "c" : shift ? "s" : "", key_code - WXK_F1 + 1);
    if (links_.submit) {
        links_.submit(command, false);
    }
    newest();
    return true;
}

std::string zclient_command_line_editor::line_key_name(int key_code) {
    switch (key_code) {
        case WXK_TAB:
            return "Tab";
        case WXK_END:
        case WXK_NUMPAD_END:
            return "End";
        default:
            // Only printable characters other than the space have a name. A space or a control
            // code gives an empty name.
            return key_code > 32 && key_code < 127 ? std::string(1, char(key_code)) : std::string();
    }
}

bool zclient_command_line_editor::line_key(client_key_action action, bool shift) {
    switch (action) {
        case client_key_action::copy_or_break:
            ctrl_c_key();
            return true;
        case client_key_action::break_line:
            send_break("\x03");
            return true;
        case client_key_action::abort_line:
            send_break("\x1a");
            return true;
        case client_key_action::kill_line:
            clear_line();
            return true;
        case client_key_action::unfreeze_text:
            // The main display is unfrozen first. The current channel is brought down only when
            // the main text was already following.
            if (main_frozen()) {
                newest();
            } else if (channels_ != nullptr && !channels_->current_following()) {
                channels_->current_jump_to_bottom(true);
            }
            return true;
        case client_key_action::freeze_text:
            freeze();
            return true;
        case client_key_action::paste:
            manual_clipboard_paste();
            return true;
        case client_key_action::find_text:
            if (links_.open_find) {
                links_.open_find();
            }
            return true;
        case client_key_action::next_channel_tab:
            // Shift goes the other way.
            if (channels_ != nullptr && channels_->shown()) {
                channels_->cycle_tab(shift ? -1 : 1);
            }
            return true;
        case client_key_action::to_newest_text:
            newest();
            if (channels_ != nullptr && !channels_->current_following()) {
                channels_->current_jump_to_bottom(true);
            }
            return true;
        default:
            // Returning false lets special_key try the remaining handlers.
            return false;  // not one of the line's
    }
}

int zclient_command_line_editor::special_key(int key_code, bool ctrl, bool alt, bool shift) {
    if (key_code == WXK_ESCAPE) {
        escape_key();
        return 1;
    }
    // Escape is handled before any other handler. Speech comes next, so a spoken key never also
    // runs a key-table action.
    if (links_.speech_key && links_.speech_key(key_code, ctrl, alt, shift)) {
        return 1;
    }
    if (const client_key_chord* chord = client_key_action_of(line_key_name(key_code), ctrl, alt, shift);
        chord != nullptr && line_key(chord->action, shift)) {
        return 1;
    }
    if (ctrl && font_or_size_key(key_code, shift)) {
        return 1;
    }
    if (scroll_key(key_code, ctrl, shift) || function_key(key_code, ctrl, alt, shift)) {
        return 1;
    }
    if (const std::string name = player_key_name(key_code, ctrl, alt, shift);
        !name.empty() && links_.script_key && links_.script_key(name)) {
        return 1;
    }
    // A key no handler took releases a frozen display only when locking scrollback is off.
    // Returning 0 lets the base input handle the key.
    if (main_frozen() && ZConfig::instance().current().locking_scrollback_enable == 0) {
        newest();
    }
    return 0;
}
