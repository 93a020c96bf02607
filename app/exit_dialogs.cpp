/*
 * Builds one exit dialog per kind from a table of titles, questions and button labels. Its buttons
 * and close box become a single report: OK or No goes to the callback together with the dialog's
 * kind, while Cancel and the close box only hide it. A dialog is made hidden and reused.
 * show_centred_over moves it over the main window each time before showing it.
 */
#include "app/exit_dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
struct dialog_text {
    exit_dialog_kind kind;
    const char* title;
    const char* text;
    const char* ok_label;
    // padded_buttons puts a 10-pixel border on every side of the button row; without it the row
    // gets no border at all.
    const char* no_label;  // null: no such button
    bool padded_buttons;
};

// Each kind has one entry, found by kind rather than by position. The & in a label marks its
// keyboard mnemonic.
const dialog_text DIALOG_TEXTS[] = {
    {exit_dialog_kind::newbie_quit, "Quit Quorvane?",
     "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\nAre you sure?",
     "&Quit", nullptr, false},
    {exit_dialog_kind::save_quit, "Save and Leave Quorvane?", "Log off and save your character?",
     "&Save and Quit", nullptr, true},
    {exit_dialog_kind::pgm_exit, "Logoff Warning",
     "You are currently connected to the game.\n\nLog off and save your character?", "&Logoff",
     "&Exit Program", true},
    {exit_dialog_kind::newbie_disconnect, "Disconnect Warning",
     "If you disconnect now, your new character may be lost!\n\nAre you sure?", "&Disconnect", nullptr,
     false},
    {exit_dialog_kind::disconnect, "Disconnect Warning",
     "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off "
     "your "
     "character instead of disconnecting.\nOtherwise, your character may be stranded in\nthe game world "
     "without "
     "you controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf you really just want "
     "to "
     "disconnect, click 'Disconnect'.",
     "&Logoff", "&Disconnect", false},
};

const dialog_text& text_for(exit_dialog_kind kind) {
    for (const dialog_text& entry : DIALOG_TEXTS) {
        if (entry.kind == kind) {
            return entry;
        }
    }
    // Fallback for a kind with no entry: the new player's quit text.
    return DIALOG_TEXTS[0];
}
}  // namespace

exit_dialog::exit_dialog(wxWindow* parent, exit_dialog_kind kind,
                         std::function<void(exit_dialog_kind, int)> on_button)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(text_for(kind).title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      kind_(kind),
      on_button_(std::move(on_button)) {
    // Every dialog gets OK and Cancel. No is added only where the table gives a label, so only
    // pgm_exit and disconnect have three buttons.
    const dialog_text& texts = text_for(kind);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(texts.text), wxDefaultPosition,
                                  wxDefaultSize, 0, "staticText");
    column->Add(text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, wxID_OK, wxString::FromUTF8(texts.ok_label), wxDefaultPosition, wxDefaultSize,
                          0, wxDefaultValidator, "button"));
    if (texts.no_label != nullptr) {
        row->Add(new wxButton(this, wxID_NO, wxString::FromUTF8(texts.no_label), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button"));
    }
    row->Add(new wxButton(this, wxID_CANCEL, "&Cancel", wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "button"));
    // With border 10 and no side flags, the unpadded kinds get no space around their buttons.
    column->Add(row, 0, (texts.padded_buttons ? wxALL : 0) | wxALIGN_CENTER_HORIZONTAL, 10);
    // Fitted to its text alone, a short question left no room for its title beside the window
    // buttons ("Save an... uorvane?").
    column->SetMinSize(wxSize(title_room(wxString::FromUTF8(texts.title)), -1));
    // The column's minimum width is the title room, so the dialog fits whichever is wider, the
    // question or the title.
    SetSizerAndFit(column);
    // One handler covers every button id and maps them to the DIALOG_BUTTON values.
    Bind(wxEVT_BUTTON, &exit_dialog::on_button_event, this);
    Bind(wxEVT_CLOSE_WINDOW, &exit_dialog::on_close, this);
    // Starts hidden; only show_centred_over shows it.
    Hide();
}

int exit_dialog::title_room(const wxString& title) const {
    // Title bars use a bold font, often larger; the window buttons take about 120 pixels.
    wxFont bold = GetFont().Bold();
    // Two points above the dialog's own font, in bold, approximate the title bar font. Only the
    // measured width is used.
    bold.SetPointSize(bold.GetPointSize() + 2);
    int width = 0, height = 0;
    GetTextExtent(title, &width, &height, nullptr, nullptr, &bold);
    return width + 120;
}

void exit_dialog::show_centred_over(wxWindow* main_window) {
    wxRect main_rect = main_window->GetRect();
    wxSize size = GetSize();
    // Half the leftover space on each axis. Example: an 800-wide window at x 100 and a 300-wide
    // dialog give 100 + (800 - 300) / 2 = 350. A dialog wider than the window gets a negative
    // offset.
    Move(main_rect.x + (main_rect.width - size.x) / 2, main_rect.y + (main_rect.height - size.y) / 2);
    // Hiding a dialog that is already up first makes the following Show act again.
    if (IsShown()) {
        Hide();
    }
    Show();
}

void exit_dialog::press(int dialog_button) {
    // Cancel is never reported. The dialog hides in every case, after the callback returns.
    if (dialog_button != DIALOG_BUTTON_CANCEL && on_button_) {
        on_button_(kind_, dialog_button);
    }
    Hide();
}

void exit_dialog::on_button_event(wxCommandEvent& event) {
    switch (event.GetId()) {
        case wxID_OK:
            press(DIALOG_BUTTON_OK);
            break;
        case wxID_NO:
            press(DIALOG_BUTTON_NO);
            break;
        // Any other id, Cancel included, is treated as Cancel.
        default:
            press(DIALOG_BUTTON_CANCEL);
            break;
    }
}

void exit_dialog::on_close(wxCloseEvent& event) {
    // Closing is vetoed when allowed, so the dialog is kept for reuse and, as with Cancel, nothing
    // is reported.
    if (event.CanVeto()) {
        event.Veto();
    }
    Hide();
}
