// The keyboard belongs to the main input line. A click or a selection in a text window, a press on
// a button, or anything else that moves the toolkit's focus to another child of the main window
// must not leave the player typing into nothing: the focus goes back to the input line after every
// click, and keys that reach another child anyway are handed on to the input line (the copy
// shortcuts stay with the window that has the selection).
#pragma once

#include <functional>

class wxTextCtrl;
class wxWindow;

// The main window and its input line; (null, null) when the main window goes away. While set, keys
// and clicks in the other children of the main window are watched.
void set_main_focus_target(wxWindow* main_window, wxTextCtrl* input_line);

// Hands the focus from `window` back to the main input line when `window` lies in the main window
// (and sets the focus request, so that the next tick gives it again: the toolkit may still move it
// while it finishes a click). A window inside a dialog or another top-level window keeps its own
// focus. A window outside the main window gives the focus to its parent.
void transfer_focus_main(wxWindow* window);

// True once after transfer_focus_main reached the main window; the main window's tick takes it.
bool take_focus_request();

// Ctrl+C and Ctrl+Insert: these copy in the window that has the focus.
bool is_copy_shortcut(int key_code, bool ctrl);

// A child of the main window that keeps the keys typed into it (a find field while it is open);
// null: none.
void set_keyboard_owner(wxWindow* window);

// Told of every left click in the main window (the keyboard's place goes back to the input line).
void set_main_click_listener(std::function<void()> listener);

// While the keyboard reach holds a part of the main window other than the input line (F6), the
// toolkit's focus is on that part's window so that screen readers follow it; its keys still go
// through the input line's key handling, without the focus being taken back.
void set_keyboard_in_region(bool in_region);
