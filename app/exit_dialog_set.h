// The main window's five exit dialogs (quit and disconnect, for new and seasoned players, and the
// program exit): each made when it is first needed (making all five with the window was a twentieth
// of the start-up), shown modeless over the window when the exit flow asks, their buttons reported
// to whoever made the set.
#pragma once

#include <functional>

#include "app/shell_ports.h"

class exit_dialog;
class wxWindow;

class exit_dialog_set {
  public:
    // The dialogs are children of `parent` (destroyed with it).
    exit_dialog_set(wxWindow* parent, std::function<void(exit_dialog_kind, int button)> on_button);

    // Makes the dialog if it does not exist yet; null for no such kind.
    exit_dialog* find(exit_dialog_kind kind);
    // False also for a dialog not made yet.
    bool is_shown(exit_dialog_kind kind) const;
    // Centred over the parent, shown modeless.
    void show(exit_dialog_kind kind);
    void hide_all();

  private:
    wxWindow* parent_;
    std::function<void(exit_dialog_kind, int button)> on_button_;
    exit_dialog* dialogs_[5] = {};
};
