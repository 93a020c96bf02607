/*
 * Turns key, character, wheel and paste events on a native rich text entry into editing of the
 * command line, its named history lists, a Ctrl+R history search and a masked password line. A
 * key-down is offered in a fixed order to the first-key handler, the running search, the password
 * keys, keypad walking, the line's own edge, history and submit rules, and the owner's
 * special_key; a key nobody takes is skipped on to the native entry. Character events only feed
 * the search query or the password. masked_ and secret_ (the real password while the shown form is
 * on screen), search_ and the last-key fields are shared by these handlers. edit_target lets the
 * history code read and write the line in UTF-8 byte offsets.
 */
#include "text/wx/velk_command_line_input.h"

#include <algorithm>

#include "foundation/log.h"
#include "widgets/core/velk_clipboard.h"
#include "widgets/wx/velk_accessible.h"

namespace {
// Byte offset in the UTF-8 form of the first `chars` characters of `text`.
size_t byte_offset(const wxString& text, long chars) {
    // A count of zero or below gives offset 0 without calling Left with a negative length.
    if (chars <= 0)
        return 0;
    // For example, "é!" with chars 1: Left(1) is "é", which is 2 bytes in UTF-8, so the result is
    // 2.
    return std::string(text.Left(size_t(chars)).utf8_str()).size();
}
// The inverse of byte_offset: counts the characters in the first `bytes` bytes, with `bytes`
// clamped to the string's size. For example, "é!" with 3 bytes gives 2 characters.
long char_offset(const std::string& utf8, size_t bytes) {
    return long(wxString::FromUTF8(utf8.substr(0, std::min(bytes, utf8.size())).c_str()).length());
}
}  // namespace

// The native entry seen through the interface the history logic works on.
class velk_command_line_input::edit_target : public velk_line_edit_target {
  public:
    explicit edit_target(velk_command_line_input& input) : input_(input) {}
    // While masked, the history code gets the real password rather than what the entry shows.
    std::string text() const override { return input_.masked_ ? input_.secret_.secret() : input_.line_text(); }
    void set_text(const std::string& text) override { input_.set_line(text); }
    // The native entry counts positions in characters and the history interface counts UTF-8
    // bytes, so positions are converted in both directions.
    size_t cursor() const override { return byte_offset(input_.GetValue(), input_.GetInsertionPoint()); }
    void set_cursor(size_t position) override { input_.SetInsertionPoint(char_offset(text(), position)); }
    // In wxTextCtrl, the pair (-1, -1) selects all of the text.
    void select_all() override { input_.SetSelection(-1, -1); }

  private:
    velk_command_line_input& input_;
};

// wxTE_PROCESS_ENTER and wxTE_PROCESS_TAB make Enter and Tab arrive as key events for
// handle_key_down instead of going to dialog navigation. wxTE_MULTILINE allows the line end that
// Ctrl+Enter inserts. wxTE_RICH2 allows the SetStyle colouring.
velk_command_line_input::velk_command_line_input(wxWindow* parent, wxWindowID id, int history_capacity)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_RICH2 | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxTE_NOHIDESEL |
                     wxBORDER_NONE),
      history_(history_capacity) {
    Bind(wxEVT_KEY_DOWN, &velk_command_line_input::on_key_down, this);
    Bind(wxEVT_KEY_UP, &velk_command_line_input::on_key_up, this);
    Bind(wxEVT_CHAR, &velk_command_line_input::on_char, this);
    Bind(wxEVT_MOUSEWHEEL, &velk_command_line_input::on_wheel, this);
    Bind(wxEVT_TEXT_PASTE, &velk_command_line_input::on_paste, this);
    apply_colors();
}

std::string velk_command_line_input::line_text() const {
    return std::string(GetValue().utf8_str());
}

// Sets white on black both as the default style for new text and on all text already present. It
// is called after every ChangeValue or WriteText so that replaced or inserted text is drawn in the
// same colours.
void velk_command_line_input::apply_colors() {
    wxColour background(0, 0, 0);
    wxColour text(255, 255, 255);
    SetBackgroundColour(background);
    SetForegroundColour(text);
    SetDefaultStyle(wxTextAttr(text, background));
    long end = GetLastPosition();
    // An empty entry has no range to style.
    if (end > 0)
        SetStyle(0, end, wxTextAttr(text, background));
}

// Does nothing if already masked. The search is cancelled first, so that line_text() returns the
// player's own line and not the search display; that line then becomes the start of the secret.
void velk_command_line_input::set_masked() {
    if (masked_)
        return;
    cancel_search();
    // What was typed before the prompt came is taken as the start of the password.
    secret_.set(line_text());
    masked_ = true;
    velk_expose_accessible_secret(*this, true);
    show_masked();
}

// Does nothing if not masked. Dropping the secret and then emptying the line makes sure the shown
// characters never stay behind as plain text.
void velk_command_line_input::clear_masked() {
    if (!masked_)
        return;
    masked_ = false;
    secret_.clear();
    velk_expose_accessible_secret(*this, false);
    clear_line();
}

// ChangeValue, unlike SetValue, sends no text-changed event. While masked, only the secret
// changes, and the entry shows its shown form.
void velk_command_line_input::set_line(const std::string& text) {
    if (masked_) {
        secret_.set(text);
        show_masked();
        return;
    }
    ChangeValue(wxString::FromUTF8(text.c_str()));
    apply_colors();
}

// The caret is put at the end because masked editing only appends characters or removes the last
// one.
void velk_command_line_input::show_masked() {
    ChangeValue(wxString::FromUTF8(secret_.shown()));
    apply_colors();
    SetInsertionPointEnd();
}

// Returning true means the key is consumed. Returning false lets handle_key_down go on, which is
// how plain Enter reaches submit.
bool velk_command_line_input::masked_key(int key, bool ctrl) {
    switch (key) {
        case WXK_BACK:
            secret_.remove_last_character();
            show_masked();
            return true;
        // A password has no caret inside it and no history: these would move through the stars or
        // put an old command in the password.
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_HOME:
        case WXK_END:
        case WXK_UP:
        case WXK_DOWN:
        case WXK_DELETE:
        case WXK_NUMPAD_LEFT:
        case WXK_NUMPAD_RIGHT:
        case WXK_NUMPAD_HOME:
        case WXK_NUMPAD_END:
        case WXK_NUMPAD_UP:
        case WXK_NUMPAD_DOWN:
        case WXK_NUMPAD_DELETE:
            return true;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            return ctrl;  // Ctrl+Enter would add a line end to the password
        default:
            return false;
    }
}

void velk_command_line_input::set_font(const wxFont& font) {
    SetFont(font);
    apply_colors();
}

// An empty selection is a bare caret, where both ends are equal.
bool velk_command_line_input::selection_is_empty() const {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    return from == to;
}

void velk_command_line_input::clear_line() {
    ChangeValue(wxEmptyString);
    apply_colors();
}

// An empty line never counts as wholly selected, because then GetLastPosition() is 0.
bool velk_command_line_input::whole_text_selected() const {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    return GetLastPosition() > 0 && from == 0 && to == GetLastPosition();
}

// Reads the clipboard through the client's helper instead of the native paste, and does nothing
// when reading fails. While masked, the text goes to the end of the secret. Otherwise it is
// written at the insertion point.
void velk_command_line_input::manual_clipboard_paste() {
    if (log_level > 1)
        log_printf("velk_command_line_input::manual_clipboard_paste()\n");
    std::string text;
    if (!get_clipboard_text_utf8(&text))
        return;
    if (masked_) {
        secret_.append(text);
        show_masked();
        return;
    }
    WriteText(wxString::FromUTF8(text.c_str()));
    apply_colors();
}

// Because Skip is not called, wxWidgets does not run its own paste, so the text is inserted only
// once.
void velk_command_line_input::on_paste(wxClipboardTextEvent&) {
    if (log_level > 1)
        log_printf("velk_command_line_input::pasteEvent()\n");
    manual_clipboard_paste();
}

// Clearing the pending flag on key-up means the next key-down of the same key counts as a new
// press, not an auto-repeat.
void velk_command_line_input::on_key_up(wxKeyEvent& event) {
    last_key_pending_ = false;
    event.Skip();
}

// Adds up wheel rotation until it makes whole notches and keeps the remainder. With delta 120,
// three events of 40 give 0, 0 and then 1 notch. A rotation of -250 gives -2 notches and keeps
// -10. If wheel_scroll returns 0, the event is skipped on to the native entry.
void velk_command_line_input::on_wheel(wxMouseEvent& event) {
    wheel_accumulator_ += event.GetWheelRotation();
    // The floor of 1 prevents division by zero when a device reports a delta of 0.
    int delta = std::max(1, event.GetWheelDelta());
    int notches = wheel_accumulator_ / delta;
    wheel_accumulator_ %= delta;
    // Negative when rolled away from the player.
    if (notches != 0 && wheel_scroll(-notches))
        return;
    event.Skip();
}

// Maps each keypad key, as a digit or as its navigation form, to the direction code that
// keypad_walk receives (1 to 11). Any other key gives 0.
int velk_command_line_input::keypad_direction(int key_code) {
    switch (key_code) {
        case WXK_NUMPAD7:
        case WXK_NUMPAD_HOME:
            return 1;
        case WXK_NUMPAD8:
        case WXK_NUMPAD_UP:
            return 2;
        case WXK_NUMPAD9:
        case WXK_NUMPAD_PAGEUP:
            return 3;
        case WXK_NUMPAD4:
        case WXK_NUMPAD_LEFT:
            return 4;
        case WXK_NUMPAD6:
        case WXK_NUMPAD_RIGHT:
            return 5;
        case WXK_NUMPAD1:
        case WXK_NUMPAD_END:
            return 6;
        case WXK_NUMPAD2:
        case WXK_NUMPAD_DOWN:
            return 7;
        case WXK_NUMPAD3:
        case WXK_NUMPAD_PAGEDOWN:
            return 8;
        case WXK_NUMPAD5:
        case WXK_NUMPAD_BEGIN:
        case WXK_CLEAR:
            return 9;
        case WXK_NUMPAD_SUBTRACT:
            return 10;
        case WXK_NUMPAD_ADD:
            return 11;
        default:
            return 0;
    }
}

// The early repaint is requested after every key-down, whether or not the line handled the key.
void velk_command_line_input::on_key_down(wxKeyEvent& event) {
    handle_key_down(event);
    paint_echo_soon();
}

// The toolkit paints a change at its next frame, and while the scrollback repaints at every packet of
// game text that frame is up to 16 ms away. The echo of a key is painted as soon as the key's own
// handling (and the native entry's, which runs after this handler) is done.
void velk_command_line_input::paint_echo_soon() {
    // Only one repaint is queued at a time; keys that arrive before it runs share it.
    if (echo_paint_pending_)
        return;
    echo_paint_pending_ = true;
    // CallAfter runs the lambda from the event loop after the current event, including the native
    // entry's own handling of a skipped key. Update then repaints the invalidated area at once.
    CallAfter([this] {
        echo_paint_pending_ = false;
        Update();
    });
}

// The order of the checks is the order of priority: an earlier handler that takes the key stops
// all later ones.
void velk_command_line_input::handle_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool ctrl = event.ControlDown() || event.MetaDown();
    const bool shift = event.ShiftDown();
    const bool alt = event.AltDown();
    // A key-down repeated with no key-up in between is an auto-repeat, for example while numpad 8
    // is held.
    const bool repeating = last_key_pending_ && last_key_ == key;
    last_key_pending_ = true;
    last_key_ = key;
    last_key_ctrl_ = ctrl;
    edit_target target(*this);

    if (first_key_handler_ && first_key_handler_(key, ctrl, alt, shift))
        return;
    if (search_key(key, ctrl, alt, shift))
        return;
    // With Alt held, the password filter is bypassed, so Alt combinations reach the later handling
    // even while masked.
    if (masked_ && !alt && masked_key(key, ctrl))
        return;
    // Only keys without Ctrl or Shift walk. If keypad_walk returns 0, the key goes on as an
    // ordinary key.
    if (keypad_walking_ && !ctrl && !shift) {
        int direction = keypad_direction(key);
        if (direction && keypad_walk(direction, repeating))
            return;
    }
    const long position = GetInsertionPoint();
    const long last = GetLastPosition();
    // These rules apply only while the whole non-empty line is selected. With push_through, Home
    // or Left moves the caret to the start. Up moves the caret to the end and steps back through
    // history twice, or once with Shift.
    if (whole_text_selected()) {
        if (push_through_ && (key == WXK_HOME || key == WXK_LEFT || key == WXK_NUMPAD_HOME)) {
            SetInsertionPoint(0);
            return;
        }
        if (key == WXK_UP && !ctrl) {
            SetInsertionPointEnd();
            history_.history_up(target);
            if (!shift)
                history_.history_up(target);
            return;
        }
    }
    // Backspace at the start, Home or Left at the start, and End or Right at the end are consumed
    // here and never reach the native entry. End or Right with Ctrl still passes.
    if (key == WXK_BACK && position == 0 && selection_is_empty())
        return;
    if ((key == WXK_END || key == WXK_RIGHT || key == WXK_NUMPAD_END) && position >= last && !ctrl)
        return;
    if ((key == WXK_HOME || key == WXK_LEFT || key == WXK_NUMPAD_HOME) && position == 0)
        return;
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !ctrl) {
        submit();
        return;
    }
    // The toolkit would move the keyboard focus to the next window; the player would type into it.
    if (key == WXK_TAB || key == WXK_NUMPAD_TAB) {
        // Ctrl+Tab goes to the owner. Plain Tab completes only on an unmasked line with the caret
        // at the end and no selection. Every Tab is consumed.
        if (ctrl)
            special_key(WXK_TAB, ctrl, alt, shift);  // the owner's (the channel tabs)
        else if (!alt && !shift && !masked_ && position >= last && selection_is_empty())
            complete_at_end();
        return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && ctrl) {
        WriteText("\n");
        return;
    }
    if (key == WXK_UP && !ctrl) {
        history_.history_up(target);
        return;
    }
    if (key == WXK_DOWN && !ctrl) {
        history_.history_down(target);
        return;
    }
    // Held Ctrl shortcuts act once per press: their auto-repeats are dropped, except for
    // Backspace, Up, Down and the page keys.
    if (ctrl && repeating && key != WXK_BACK && key != WXK_UP && key != WXK_DOWN && key != WXK_PAGEUP &&
        key != WXK_PAGEDOWN)
        return;
    // If the owner declines the key, Skip hands it to the native entry.
    if (special_key(key, ctrl, alt, shift))
        return;
    event.Skip();
}

void velk_command_line_input::on_char(wxKeyEvent& event) {
    handle_char(event);
}

void velk_command_line_input::handle_char(wxKeyEvent& event) {
    // A printable character is one of 32 or above, other than 127, typed without Ctrl or Alt. Any
    // other character, or one typed while neither searching nor masked, is skipped on to the
    // native entry.
    const wxChar character = event.GetUnicodeKey();
    // While searching, typed characters grow the query instead of the line.
    if (search_.active() && character >= 32 && character != 127 && !event.ControlDown() && !event.AltDown()) {
        search_.add_text(wxString(character).ToStdString(wxConvUTF8));
        show_search();
        return;
    }
    if (masked_ && character >= 32 && character != 127 && !event.ControlDown() && !event.AltDown()) {
        secret_.append(wxString(character).ToStdString(wxConvUTF8));
        show_masked();
        return;
    }
    event.Skip();
}

// The first Ctrl+R starts a search of the current list and keeps the present line, which Escape
// gives back. Each further Ctrl+R moves to an older match.
bool velk_command_line_input::search_key(int key, bool ctrl, bool alt, bool shift) {
    if (key == 'R' && ctrl && !alt && !shift) {
        if (masked_)
            return true;  // a password line is not searched, nor replaced by a command
        if (!search_.active())
            search_.start(history_.current(), line_text());
        else
            search_.older();
        show_search();
        return true;
    }
    if (!search_.active())
        return false;
    switch (key) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            end_search(search_.take());
            return true;
        case WXK_ESCAPE:
            end_search(search_.cancel());
            return true;
        case WXK_BACK:
            search_.remove_last_character();
            show_search();
            return true;
        // Bare modifier keys leave the search running, so pressing Ctrl again for another Ctrl+R
        // does not end it.
        case WXK_SHIFT:
        case WXK_CONTROL:
        case WXK_ALT:
            return false;
        default:
            break;
    }
    // A character key goes on to the character event, which adds it to the query; any other key
    // takes the match and then does what it does.
    if (!ctrl && !alt && key >= 32 && key < 127)
        return false;
    // Any other key takes the match and returns false, so the key still has its usual effect, for
    // example Up on the taken line.
    end_search(search_.take());
    return false;
}

void velk_command_line_input::cancel_search() {
    if (search_.active())
        end_search(search_.cancel());
}

void velk_command_line_input::show_search() {
    ChangeValue(wxString::FromUTF8(search_.shown()));
    apply_colors();
    SetInsertionPointEnd();
    search_changed(search_, true);
}

// Puts the taken or restored line on the entry and tells the owner the search has ended.
void velk_command_line_input::end_search(const std::string& line) {
    ChangeValue(wxString::FromUTF8(line));
    apply_colors();
    SetInsertionPointEnd();
    search_changed(search_, false);
}

// The line is replaced only when completion changed it, so an unchanged line keeps its caret and
// selection.
void velk_command_line_input::complete_at_end() {
    const std::string line = line_text();
    const std::string completed = complete_line(line);
    if (completed != line) {
        ChangeValue(wxString::FromUTF8(completed));
        apply_colors();
        SetInsertionPointEnd();
    }
}

// The history code reads the line through `target`, using the push-through and masked flags. It
// decides what is left on the line, and the text it returns goes to the owner's command_entered.
void velk_command_line_input::submit() {
    edit_target target(*this);
    std::string text = history_.submit(target, push_through_, masked_);
    command_entered(text);
    apply_colors();
}
