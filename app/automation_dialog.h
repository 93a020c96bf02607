// Preferences / Aliases, Triggers, Timers and Keys: the player's items of each kind in a list, with
// buttons to add, edit, switch on or off and delete them, and an editor for one item. A thin window
// over automation_editor, which checks and saves every change. Every control has a label and a name,
// the tab order follows the layout, Enter takes the default button and Escape closes.
#pragma once

#include <wx/dialog.h>

#include "scripting/automation_editor.h"

class wxChoice;
class wxListBox;
class wxButton;

class automation_dialog : public wxDialog {
  public:
    automation_dialog(wxWindow* parent, scripting_core& core);

    // For tests: the shown kind (0 aliases, 1 triggers, 2 timers, 3 keys) and the list's rows.
    void show_kind(int kind);
    wxListBox* list() { return list_; }

  private:
    automation_kind kind() const;
    void refresh(int select);
    void edit(int index);  // -1: a new item
    void toggle();
    void remove();
    void show_error(const std::string& error);

    automation_editor editor_;
    wxChoice* kind_choice_ = nullptr;
    wxListBox* list_ = nullptr;
    wxButton* edit_button_ = nullptr;
    wxButton* toggle_button_ = nullptr;
    wxButton* delete_button_ = nullptr;
};
