/*
 * Keeps one slot per exit dialog kind, indexed by the kind's position in a fixed order table. find
 * creates a dialog on its first request and returns the same one afterwards. is_shown and hide_all
 * look only at dialogs already made, and show goes through find before centring the dialog over
 * the parent.
 */
#include "app/exit_dialog_set.h"

#include <utility>

#include "app/exit_dialogs.h"

namespace {
// A kind's position here is its slot in dialogs_. The five entries, the loop bounds and the array
// size must agree.
const exit_dialog_kind DIALOG_ORDER[5] = {exit_dialog_kind::newbie_quit, exit_dialog_kind::save_quit,
                                          exit_dialog_kind::pgm_exit, exit_dialog_kind::newbie_disconnect,
                                          exit_dialog_kind::disconnect};
}  // namespace

exit_dialog_set::exit_dialog_set(wxWindow* parent,
                                 std::function<void(exit_dialog_kind, int button)> on_button)
    : parent_(parent), on_button_(std::move(on_button)) {}

exit_dialog* exit_dialog_set::find(exit_dialog_kind kind) {
    for (int index = 0; index < 5; ++index) {
        if (DIALOG_ORDER[index] == kind) {
            if (dialogs_[index] == nullptr) {
                // The set never deletes it; each dialog gets its own copy of on_button_.
                dialogs_[index] = new exit_dialog(parent_, kind, on_button_);
            }
            return dialogs_[index];
        }
    }
    // Reached only for a kind not in the order table.
    return nullptr;
}

bool exit_dialog_set::is_shown(exit_dialog_kind kind) const {
    for (int index = 0; index < 5; ++index) {
        if (DIALOG_ORDER[index] == kind) {
            // Testing for null first keeps is_shown from creating a dialog.
            return dialogs_[index] != nullptr && dialogs_[index]->IsShown();
        }
    }
    return false;
}

void exit_dialog_set::show(exit_dialog_kind kind) {
    if (exit_dialog* shown = find(kind)) {
        shown->show_centred_over(parent_);
    }
}

void exit_dialog_set::hide_all() {
    for (exit_dialog* each : dialogs_) {
        if (each != nullptr) {
            each->Hide();
        }
    }
}
