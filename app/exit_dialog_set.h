// The main window's five exit dialogs (quit and disconnect, for new and seasoned players, and the
// program exit): made hidden with the window, shown modeless over it when the exit flow asks, their
// buttons reported to whoever made them.
#pragma once

#include <functional>

#include "app/shell_ports.h"

class exit_dialog;
class wxWindow;

class exit_dialog_set {
  public:
    // The dialogs are children of `parent` (destroyed with it).
    exit_dialog_set(wxWindow* parent, std::function<void(exit_dialog_kind, int button)> on_button);

    // Null for no such dialog.
    exit_dialog* find(exit_dialog_kind kind) const;
    // Centred over the parent, shown modeless.
    void show(exit_dialog_kind kind);
    void hide_all();

  private:
    wxWindow* parent_;
    exit_dialog* dialogs_[5] = {};
};
