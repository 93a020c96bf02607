// The five small modeless dialogs asked before a disconnect or an exit while connected. Created
// hidden with the main window and reused; every button hides its dialog after acting.
#pragma once

#include <functional>

#include <wx/dialog.h>

#include "app/shell_ports.h"

class exit_dialog : public wxDialog {
  public:
    // on_button gets DIALOG_BUTTON_OK or DIALOG_BUTTON_NO; CANCEL only hides the dialog.
    exit_dialog(wxWindow* parent, exit_dialog_kind kind,
                std::function<void(exit_dialog_kind, int)> on_button);

    exit_dialog_kind kind() const { return kind_; }
    // Centred over the main window, hidden first when already shown, then shown modeless.
    void show_centred_over(wxWindow* main_window);
    // Presses a button as the user would (tests and the demo script).
    void press(int dialog_button);
    // The width that shows `title` whole in a title bar beside the window buttons.
    int title_room(const wxString& title) const;

  private:
    void on_button_event(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);

    exit_dialog_kind kind_;
    std::function<void(exit_dialog_kind, int)> on_button_;
};
