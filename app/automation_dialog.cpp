/*
 * Builds the automation dialog and its one-item editor in wxWidgets, with automation_editor doing
 * every check and store. The main dialog lists the items of the kind picked in the choice. Each
 * button and key handler reads the list selection, calls the editor, then calls refresh to rebuild
 * the rows and the button states. item_dialog creates only the controls its kind uses and leaves
 * the other pointers null, and on_ok copies back only from the ones that exist. The script time
 * limit and the bell notice write straight to ZConfig as they change, with no OK to confirm them.
 */
#include "app/automation_dialog.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "config/zconfig.h"
#include "widgets/wx/velk_accessible.h"

namespace {

// In automation_kind's order.
const char* const kind_names[] = {"Aliases", "Triggers", "Timers", "Keys", "Watches"};
// Offered in the trigger editor's highlight box. The leading empty entry lets the field be
// cleared, and any other text can still be typed.
const char* const colour_names[] = {"", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};

// Model strings are UTF-8. These convert at every boundary with a wx control so that non-ASCII
// text survives the round trip.
wxString text(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

std::string utf8(const wxString& value) {
    return std::string(value.utf8_str());
}

// A labelled control in a two-column grid; the label comes first so that the tab order and screen
// readers pair them.
template <typename Control>
Control* labelled(wxWindow* parent, wxFlexGridSizer* grid, const char* label, const char* name,
                  Control* control) {
    // The caption's window name is the control's with "_label" added, e.g. "pattern" gives
    // "pattern_label", so tests can find both.
    auto* caption = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                     std::string(name) + "_label");
    control->MoveAfterInTabOrder(caption);
    control->SetName(name);
    // The control gets proportion 1 and wxEXPAND while the caption does not. With column 1
    // growable in the callers, fields widen as the dialog is resized and captions keep their
    // width.
    grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    grid->Add(control, 1, wxEXPAND | wxALL, 4);
    return control;
}

// The editor of one item; OK stores it through the editor and stays open with the reason when it is
// refused.
class item_dialog : public wxDialog {
  public:
    // index is -1 for a new item, titled "Add", or the item's position in its kind's list. Either
    // way, item supplies the starting values.
    item_dialog(wxWindow* parent, automation_editor& editor, automation_kind kind, int index,
                const automation_item& item)
        : wxDialog(parent, wxID_ANY, index < 0 ? "Add" : "Edit", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "automation_item_dialog"),
          editor_(editor),
          kind_(kind),
          index_(index) {
        const bool trigger = kind == automation_kind::trigger;
        const bool watch = kind == automation_kind::watch;
        auto* grid = new wxFlexGridSizer(2, wxSize(4, 4));
        grid->AddGrowableCol(1);
        // One text field is the pattern for every kind and only its caption changes. For a timer
        // it holds the seconds, for a key the key name, and for a watch the condition.
        const char* pattern_label = kind == automation_kind::timer ? "&Seconds:"
                                    : kind == automation_kind::key ? "&Key (F5, Ctrl+K, Alt+1, KP_5):"
                                    : watch ? "&When (fuel < 10, location = orbit, controlled changed):"
                                            : "&Pattern:";
        pattern_ = labelled(this, grid, pattern_label, "pattern",
                            new wxTextCtrl(this, wxID_ANY, text(item.pattern)));
        pattern_->SetMinSize(wxSize(360, -1));
        send_ = labelled(this, grid,
                         trigger || watch ? "Commands to &send (may be empty):" : "Commands to &send:", "commands",
                         new wxTextCtrl(this, wxID_ANY, text(item.send)));
        // Only triggers create lines_, and on_ok uses lines_ as the sign that every trigger-only
        // control (text colour, tab, within, prompt, notify) exists.
        if (trigger) {
            group_ =
                labelled(this, grid, "&Group:", "group", new wxTextCtrl(this, wxID_ANY, text(item.group)));
            wxArrayString colours;
            for (const char* name : colour_names) colours.Add(name);
            colour_ = labelled(this, grid, "Highlight &colour (name or #rrggbb):", "highlight",
                               new wxComboBox(this, wxID_ANY, text(item.highlight), wxDefaultPosition,
                                              wxDefaultSize, colours, wxCB_DROPDOWN));
            sound_ = labelled(this, grid, "So&und name:", "sound",
                              new wxTextCtrl(this, wxID_ANY, text(item.sound)));
            // The count is shown as typed text rather than a spin control, so on_ok has to turn
            // bad text into a refusable value.
            lines_ = labelled(this, grid, "&Lines matched together (1 to 10):", "lines",
                              new wxTextCtrl(this, wxID_ANY, text(std::to_string(item.lines))));
            text_colour_ = labelled(this, grid, "Only when the text is shown in &this colour:", "text_colour",
                                    new wxTextCtrl(this, wxID_ANY, text(item.colour)));
            tab_ = labelled(this, grid, "Copy the line to the t&ab (moved when hidden):", "capture_tab",
                            new wxTextCtrl(this, wxID_ANY, text(item.tab)));
            // "&&&&" in a label shows a literal "&&", because a single & marks the mnemonic. A
            // within of 0 is shown as an empty field, matching on_ok, which reads empty back as 0.
            within_ = labelled(this, grid, "All patterns (joined by \" &&&& \") match within &N lines (2 to 10):",
                               "within",
                               new wxTextCtrl(this, wxID_ANY, item.within ? text(std::to_string(item.within)) : wxString()));
        }
        // Watches reuse group_ and sound_. That is why on_ok's group_ branch may also read once_
        // and speak_: both kinds create those two check boxes.
        if (watch) {
            group_ =
                labelled(this, grid, "&Group:", "group", new wxTextCtrl(this, wxID_ANY, text(item.group)));
            sound_ = labelled(this, grid, "So&und name:", "sound",
                              new wxTextCtrl(this, wxID_ANY, text(item.sound)));
        }
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(grid, 0, wxEXPAND | wxALL, 8);
        // Check boxes go under the grid in the order they are added, which is also their tab
        // order.
        auto add_check = [&](const char* label, const char* name, bool value) {
            auto* box = new wxCheckBox(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, name);
            box->SetValue(value);
            column->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
            return box;
        };
        if (trigger) {
            once_ = add_check("Fire &once, then remove it", "once", item.once);
            gag_ = add_check("&Hide the line (gag)", "gag", item.gag);
            speak_ = add_check("S&peak the line", "speak", item.speak);
            prompt_ = add_check("Match prompts on&ly (a line the game leaves unfinished)", "prompt", item.prompt);
            notify_ = add_check("Desktop &notice with the line while the window is in the background", "notify",
                                item.notify);
        }
        if (watch) {
            once_ = add_check("Fire &once, then remove it", "once", item.once);
            speak_ = add_check("S&peak the change", "speak", item.speak);
        }
        if (kind == automation_kind::timer)
            repeat_ = add_check("&Repeat", "repeat", item.repeat);
        // Every kind gets the Enabled box, so on_ok reads enabled_ without a null check.
        enabled_ = add_check("&Enabled", "enabled", item.enabled);
        // The OK button carries wxID_OK, which the Bind below handles without Skip. The dialog's
        // own OK handling therefore does not run, and only on_ok's EndModal closes it.
        column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(column);
        Bind(wxEVT_BUTTON, &item_dialog::on_ok, this, wxID_OK);
        pattern_->SetFocus();
    }

  private:
    // Starts from a default automation_item, so fields that this kind has no controls for keep
    // their defaults.
    void on_ok(wxCommandEvent&) {
        automation_item item;
        // Text fields are trimmed at both ends, except the commands, which are kept exactly as
        // typed.
        item.pattern = utf8(pattern_->GetValue().Strip(wxString::both));
        item.send = utf8(send_->GetValue());
        item.enabled = enabled_->GetValue();
        if (group_) {
            item.group = utf8(group_->GetValue().Strip(wxString::both));
            item.sound = utf8(sound_->GetValue().Strip(wxString::both));
            item.once = once_->GetValue();
            item.speak = speak_->GetValue();
        }
        if (colour_)
            item.highlight = utf8(colour_->GetValue().Strip(wxString::both));
        if (gag_)
            item.gag = gag_->GetValue();
        // An empty field means 1. atoi gives 0 both for "0" and for text that is no number, so 0
        // from anything but "0" becomes -1: "abc" gives -1 and "0" stays 0. atoi also reads a
        // leading number, so "3x" gives 3.
        if (lines_) {
            const std::string lines = utf8(lines_->GetValue().Strip(wxString::both));
            item.lines = lines.empty() ? 1 : std::atoi(lines.c_str());
            if (item.lines == 0 && lines != "0")
                item.lines = -1;  // not a number: refused with the reason
            item.colour = utf8(text_colour_->GetValue().Strip(wxString::both));
            item.prompt = prompt_->GetValue();
            item.notify = notify_->GetValue();
            item.tab = utf8(tab_->GetValue().Strip(wxString::both));
            const std::string within = utf8(within_->GetValue().Strip(wxString::both));
            // Unlike lines, a typed "0" is not kept. Any non-empty text that reads as 0 becomes
            // -1, while an empty field stays 0.
            item.within = within.empty() ? 0 : std::atoi(within.c_str());
            if (item.within == 0 && !within.empty())
                item.within = -1;  // not a number, or 0: refused with the reason
        }
        if (repeat_)
            item.repeat = repeat_->GetValue();
        std::string error;
        // A new item goes in with index -1. store can return true and still set an error, which is
        // then shown as a warning titled "Not saved" while the item stays stored.
        const bool stored = editor_.store(kind_, index_, item, &error);
        if (!error.empty())
            wxMessageBox(text(error), stored ? "Not saved" : "Not stored", wxOK | wxICON_WARNING, this);
        // A refused item leaves the editor open to fix it; a change only kept for the session closes it.
        if (stored || error.find("session only") != std::string::npos)
            EndModal(wxID_OK);
        else
            pattern_->SetFocus();
    }

    // Refers to the main dialog's editor, which outlives this modal editor.
    automation_editor& editor_;
    automation_kind kind_;
    int index_;
    // The control pointers belong to the dialog as wx children. A null pointer means this kind has
    // no such control.
    wxTextCtrl* pattern_ = nullptr;
    wxTextCtrl* send_ = nullptr;
    wxTextCtrl* group_ = nullptr;
    wxComboBox* colour_ = nullptr;
    wxTextCtrl* sound_ = nullptr;
    wxCheckBox* once_ = nullptr;
    wxCheckBox* gag_ = nullptr;
    wxCheckBox* prompt_ = nullptr;
    wxCheckBox* notify_ = nullptr;
    wxTextCtrl* lines_ = nullptr;
    wxTextCtrl* text_colour_ = nullptr;
    wxTextCtrl* tab_ = nullptr;
    wxTextCtrl* within_ = nullptr;
    wxCheckBox* speak_ = nullptr;
    wxCheckBox* repeat_ = nullptr;
    wxCheckBox* enabled_ = nullptr;
};

}  // namespace

// Builds the kind choice, the list, the time limit and bell controls and the button row, then
// binds the handlers and fills the list for aliases.
automation_dialog::automation_dialog(wxWindow* parent, scripting_core& core)
    : wxDialog(parent, wxID_ANY, "Aliases, Triggers, Timers and Keys", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "automation_dialog"),
      editor_(core) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* kind_row = new wxBoxSizer(wxHORIZONTAL);
    kind_row->Add(
        new wxStaticText(this, wxID_ANY, "&Show:", wxDefaultPosition, wxDefaultSize, 0, "kind_label"), 0,
        wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    wxArrayString kinds;
    for (const char* name : kind_names) kinds.Add(name);
    // The entries follow kind_names, so kind() can cast the selection index straight to
    // automation_kind.
    kind_choice_ =
        new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kinds, 0, wxDefaultValidator, "kind");
    kind_choice_->SetSelection(0);
    kind_row->Add(kind_choice_, 1);
    column->Add(kind_row, 0, wxEXPAND | wxALL, 8);
    column->Add(new wxStaticText(this, wxID_ANY, "&Items (Enter edits, Delete deletes):", wxDefaultPosition,
                                 wxDefaultSize, 0, "items_label"),
                0, wxLEFT | wxRIGHT, 8);
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(620, 260), 0, nullptr, wxLB_SINGLE,
                          wxDefaultValidator, "items");
    column->Add(list_, 1, wxEXPAND | wxALL, 8);
    // The character's limit on one call into its scripts (a runaway script stops with one line).
    auto* limit_row = new wxBoxSizer(wxHORIZONTAL);
    limit_row->Add(new wxStaticText(this, wxID_ANY, "&Time a script call may take (milliseconds):",
                                    wxDefaultPosition, wxDefaultSize, 0, "time_limit_label"),
                   0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The range is 100 to 10000 ms, starting at the current character's script_time_limit_ms. Each
    // change is written at once.
    auto* time_limit = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxSP_ARROW_KEYS, 100, 10000, ZConfig::instance().current().script_time_limit_ms,
                                      "time_limit");
    // This control gets an accessible name of its own, because its caption is not paired with it
    // through labelled().
    velk_name_accessible(*time_limit, "Time a script call may take, in milliseconds");
    limit_row->Add(time_limit, 0);
    column->Add(limit_row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    time_limit->Bind(wxEVT_SPINCTRL,
                     [](wxSpinEvent& event) { ZConfig::instance().set_script_time_limit_ms(event.GetPosition()); });
    // The game's bell as a desktop notice while the window is in the background (off unless asked for).
    auto* bell = new wxCheckBox(this, wxID_ANY, "Desktop notice when the game rings the &bell (window in the background)",
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "notify_on_bell");
    // notify_on_bell is stored as an int; any value other than 0 shows as checked, and the handler
    // writes back only 1 or 0.
    bell->SetValue(ZConfig::instance().current().notify_on_bell != 0);
    column->Add(bell, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    bell->Bind(wxEVT_CHECKBOX,
               [](wxCommandEvent& event) { ZConfig::instance().set_notify_on_bell(event.IsChecked() ? 1 : 0); });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* add_button = new wxButton(this, wxID_ANY, "&Add...", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "add");
    edit_button_ = new wxButton(this, wxID_ANY, "&Edit...", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "edit");
    toggle_button_ = new wxButton(this, wxID_ANY, "Switch &Off", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "switch");
    delete_button_ = new wxButton(this, wxID_ANY, "&Delete", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "delete");
    auto* close_button = new wxButton(this, wxID_CLOSE, "&Close", wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "close");
    for (wxButton* button : {add_button, edit_button_, toggle_button_, delete_button_})
        buttons->Add(button, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(close_button);
    column->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
    // Escape acts as the Close button. With wxID_NONE as the affirmative id, no button counts as
    // the dialog's OK, and Enter goes to Edit, the default button.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_NONE);
    edit_button_->SetDefault();

    // Changing the kind always selects the first row of the new list.
    kind_choice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { refresh(0); });
    // Selecting a row re-runs refresh only so that the toggle label follows the selected item's
    // enabled flag.
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { refresh(list_->GetSelection()); });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { edit(list_->GetSelection()); });
    // Other keys are passed on with Skip, so the list keeps its arrow and letter navigation.
    list_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_DELETE)
            remove();
        else if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            edit(list_->GetSelection());
        else
            event.Skip();
    });
    // -1 makes edit open an empty editor for a new item.
    add_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit(-1); });
    edit_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit(list_->GetSelection()); });
    toggle_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { toggle(); });
    delete_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { remove(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
    refresh(0);
    kind_choice_->SetFocus();
}

void automation_dialog::show_kind(int kind) {
    kind_choice_->SetSelection(kind);
    refresh(0);
}

// GetSelection returns -1 (wxNOT_FOUND) when nothing is chosen, and max turns that into 0,
// aliases.
automation_kind automation_dialog::kind() const {
    return static_cast<automation_kind>(std::max(0, kind_choice_->GetSelection()));
}

// Reads the items from the editor each time, so the rows always match what is stored.
void automation_dialog::refresh(int select) {
    const std::vector<automation_item> items = editor_.items(kind());
    wxArrayString rows;
    for (const automation_item& item : items) rows.Add(text(automation_editor::row_text(kind(), item)));
    // The rows are replaced only when their text changed, so an unchanged list keeps its own
    // state.
    if (rows != list_->GetStrings())
        list_->Set(rows);
    const bool any = !items.empty();
    // select is clamped into range: 5 with 3 items picks row 2, and -1 picks row 0. With no items
    // nothing is selected, and Edit, Switch and Delete are disabled.
    if (any)
        list_->SetSelection(std::clamp(select, 0, static_cast<int>(items.size()) - 1));
    edit_button_->Enable(any);
    toggle_button_->Enable(any);
    delete_button_->Enable(any);
    const int at = list_->GetSelection();
    // The button offers the opposite of the selected item's state.
    toggle_button_->SetLabel(any && at >= 0 && !items[at].enabled ? "Switch &On" : "Switch &Off");
}

// A negative index, including the list's -1 when nothing is selected, opens an empty Add editor.
void automation_dialog::edit(int index) {
    automation_item item;
    if (index >= 0) {
        const std::vector<automation_item> items = editor_.items(kind());
        // The selection can point past the editor's list, so the index is checked against a fresh
        // copy before it is used.
        if (index >= static_cast<int>(items.size()))
            return;
        item = items[index];
    }
    item_dialog dialog(this, editor_, kind(), index, item);
    // After an Add the last row is selected; after an Edit the same row stays selected. Cancel
    // leaves the list as it was.
    if (dialog.ShowModal() == wxID_OK)
        refresh(index < 0 ? static_cast<int>(editor_.items(kind()).size()) - 1 : index);
    // Focus returns to the list whether the editor was confirmed or cancelled.
    list_->SetFocus();
}

// Flips the selected item's enabled flag through the editor. refresh runs even after a refusal, so
// the row and the label show the stored state.
void automation_dialog::toggle() {
    const int index = list_->GetSelection();
    const std::vector<automation_item> items = editor_.items(kind());
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    std::string error;
    if (!editor_.set_enabled(kind(), index, !items[index].enabled, &error))
        show_error(error);
    refresh(index);
}

// Confirms with the row's own text and defaults to No. After deleting, refresh(index) selects the
// row that moved into its place, or the new last row.
void automation_dialog::remove() {
    const int index = list_->GetSelection();
    if (index < 0)
        return;
    const wxString row = list_->GetString(index);
    if (wxMessageBox("Delete " + row + "?", "Delete", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) !=
        wxYES)
        return;
    std::string error;
    if (!editor_.remove(kind(), index, &error))
        show_error(error);
    refresh(index);
    list_->SetFocus();
}

// Shared by toggle and remove for refusals from the editor, titled like the dialog itself.
void automation_dialog::show_error(const std::string& error) {
    wxMessageBox(text(error), "Aliases, Triggers, Timers and Keys", wxOK | wxICON_WARNING, this);
}
